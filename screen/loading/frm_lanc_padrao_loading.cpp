// TfrmLancPadrao: fetching the budget list, showing the current header and
// loading a budget's details page by page.
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

void TfrmLancPadrao::DadosOrcamento() {
    // Hook: the list fetch (GetOrcamento with Filtro) lands here.
}

void TfrmLancPadrao::cdsOrcaFestaAfterScroll() {
    // Hook: the header display (duration, names, labour price base) lands here.
    // Whatever header is now current, the commands follow it.
    HabilitaBotoes();
}

void TfrmLancPadrao::cdsOrcaFestaAfterInsert() {
    // Hook: preparing a new header lands here; its detail sets start empty.
    sets.emptyForNewHeader();
}

void TfrmLancPadrao::cdsOrcaFestaAfterCancel() {
    // Hook: discarding the observation's pending changes and refreshing the
    // header display land here.
}

void TfrmLancPadrao::pgcPadraoChange() {
    TfrmPadrao::pgcPadraoChange();
    // Hook: the detail loads per page land here, before the commands follow.
    HabilitaBotoes();
}

void TfrmLancPadrao::loadWholeBudget() {
    // Hook: GetItemProd into lines, totals, labour and halls.
}

void TfrmLancPadrao::loadLabour() {
    // Hook: GetGeral position 0 into the labour lines.
}

void TfrmLancPadrao::loadHalls() {
    // Hook: GetGeral position 4 into the halls.
}

void TfrmLancPadrao::loadObservation() {
    // Hook: GetGeral position 3 into the observation, then binding the editor.
}

}  // namespace eventos::screen
