// TfrmLancPadrao: labour lines per shift and the totals panel.
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

// Hooks: labour lines, the labour work copy and the totals panel land here.
void TfrmLancPadrao::dbgMaoObraEditButtonClick(const QString&) {}
void TfrmLancPadrao::dbgMaoObraColExit() {}
void TfrmLancPadrao::cdsMaoObraAfterInsert() {}
void TfrmLancPadrao::cdsMaoObraBeforePost() {}
void TfrmLancPadrao::cdsMaoObraAfterPost() {}
void TfrmLancPadrao::VrTotalMaoObra() {}

}  // namespace eventos::screen
