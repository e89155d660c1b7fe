// TfrmLancPadrao: hall lines and the hall value in the item unit prices.
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

// Hooks: hall lines and the spreading of the hall value land here.
void TfrmLancPadrao::dbgSalaoEditButtonClick(const QString&) {}
void TfrmLancPadrao::dbgSalaoColExit() {}
void TfrmLancPadrao::cdsSalaoAfterInsert() {}
void TfrmLancPadrao::cdsSalaoBeforePost() {}
void TfrmLancPadrao::cdsSalaoAfterPost() {}
void TfrmLancPadrao::spbConsSalPreItensClick() {}

} // namespace eventos::screen
