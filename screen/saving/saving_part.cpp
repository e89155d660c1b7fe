// The saving part: confirming, cancelling and deleting a budget.
#include "screen/saving/saving_part.h"

#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

// Until the budget-wide confirmation, cancellation and deletion land here,
// the base form's header-only behaviour runs.
void SavingPart::sbtConfirmarClick() {
    S.TfrmPadrao::sbtConfirmarClick();
}
void SavingPart::sbtCancelarClick() {
    S.TfrmPadrao::sbtCancelarClick();
}
void SavingPart::sbtExcluirClick() {
    S.TfrmPadrao::sbtExcluirClick();
}

} // namespace eventos::screen
