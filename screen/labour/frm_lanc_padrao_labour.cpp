// TfrmLancPadrao: labour lines per shift and the totals panel.
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

// Hooks: labour lines land here; the labour work copy and the totals panel
// are in labour/totals_panel.cpp.
void TfrmLancPadrao::dbgMaoObraEditButtonClick(const QString&) {}
void TfrmLancPadrao::dbgMaoObraColExit() {}
void TfrmLancPadrao::cdsMaoObraAfterInsert() {}
void TfrmLancPadrao::cdsMaoObraBeforePost() {}

} // namespace eventos::screen
