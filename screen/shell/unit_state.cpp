/*
 * Keeps the single UnitState of the module and hands it out by reference, so all callers read and
 * change the same object, created on first use.
 */
#include "screen/shell/unit_state.h"

#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

namespace {
UnitState& storage() {
    static UnitState state;
    return state;
}
} // namespace

UnitState& unit() {
    return storage();
}

void resetUnitState() {
    UnitState& s = storage();
    // The const member bost rules out assigning a fresh UnitState, so the fields go back one by
    // one; a field added to the struct needs its line here too.
    s.frmLancPadrao = nullptr;
    s.boStCriado = s.boFiltro = s.boAlteraPreco = s.boReposiciona = s.boP = false;
    s.stPrecoBase.clear();
    s.stFilial.clear();
    s.stNrItem.clear();
    s.stReposArvProd.clear();
    s.stAuxVrCobrado.clear();
    s.stLocArvProd.clear();
    s.stAltQtde.clear();
    s.Filtro = eventos::filter::TFiltro{};
}

} // namespace eventos::screen
