// TfrmLancPadrao: the external observation, and the saving commands handed to
// the saving part.
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

void TfrmLancPadrao::dtsObsExtStateChange() {
    detailStateChange(cdsObsExt);
}

// Hooks: the observation's key before post and its cancel land here.
void TfrmLancPadrao::cdsObsExtBeforePost() {}
void TfrmLancPadrao::cdsObsExtAfterCancel() {}

void TfrmLancPadrao::sbtConfirmarClick() {
    saving_.sbtConfirmarClick();
}
void TfrmLancPadrao::sbtCancelarClick() {
    saving_.sbtCancelarClick();
}
void TfrmLancPadrao::sbtExcluirClick() {
    saving_.sbtExcluirClick();
}

} // namespace eventos::screen
