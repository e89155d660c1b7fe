// TfrmLancPadrao: product lines, their checks and their sums.
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

// Hooks: product search and line creation, line validation, and the sums and
// item-grid behaviour land here.
void TfrmLancPadrao::dbgItensOrcaEditButtonClick(const QString&) {}
void TfrmLancPadrao::dbgItensOrcaColExit() {}
bool TfrmLancPadrao::dbgItensOrcaKeyPress(QKeyEvent*) {
    return false;
}
void TfrmLancPadrao::cdsItemOrcaBeforeInsert() {}
void TfrmLancPadrao::cdsItemOrcaAfterInsert() {}
void TfrmLancPadrao::cdsItemOrcaBeforePost() {}
void TfrmLancPadrao::cdsItemOrcaAfterPost() {}
void TfrmLancPadrao::cdsItemOrcaAfterScroll() {}

} // namespace eventos::screen
