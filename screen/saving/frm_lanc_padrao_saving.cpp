// TfrmLancPadrao: confirming, cancelling and deleting.
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

// Hooks: until the budget-wide confirmation, cancellation and deletion land
// here, the base form's header-only behaviour runs.
void TfrmLancPadrao::sbtConfirmarClick() {
    TfrmPadrao::sbtConfirmarClick();
}
void TfrmLancPadrao::sbtCancelarClick() {
    TfrmPadrao::sbtCancelarClick();
}
void TfrmLancPadrao::sbtExcluirClick() {
    TfrmPadrao::sbtExcluirClick();
}
void TfrmLancPadrao::cdsObsExtBeforePost() {}
void TfrmLancPadrao::cdsObsExtAfterCancel() {}

} // namespace eventos::screen
