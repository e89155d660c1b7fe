// TfrmLancPadrao: the external observation, and the saving commands handed to
// the saving part.
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

void TfrmLancPadrao::dtsObsExtStateChange() {
    detailStateChange(cdsObsExt);
}

void TfrmLancPadrao::cdsObsExtBeforePost() {
    // The observation belongs to the budget on screen; a new budget's number
    // is given to it when the budget is confirmed.
    for (const char* key : {"CDFILIAL", "NRORCAEVENTO", "NRSEQORCAEVE"}) {
        const QString field = QString::fromLatin1(key);
        cdsObsExt.fieldByName(field).setAsString(fieldText(cdsOrcaFesta, field));
    }
}

void TfrmLancPadrao::cdsObsExtAfterCancel() {
    // Back to the text last loaded or confirmed, also what was posted since.
    if (cdsObsExt.active() && cdsObsExt.changeCount() > 0)
        cdsObsExt.cancelUpdates();
}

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
