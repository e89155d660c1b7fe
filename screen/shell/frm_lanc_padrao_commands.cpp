// TfrmLancPadrao: the insert and edit commands, page by page.
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

namespace {
// Insert and edit share this path, so pressing Insert on a budget that already has an observation
// edits that row instead of adding a second one.
void insertOrEditObservation(eventos::dataset::DataSet& obs) {
    // At most one observation per budget.
    if (obs.isEmpty())
        obs.insert();
    else
        obs.edit();
}

} // namespace

void TfrmLancPadrao::sbtIncluirClick() {
    switch (currentPage()) {
    case Page::Observacao:
        insertOrEditObservation(cdsObsExt);
        break;
    case Page::Itens:
        items_.incluir();
        break;
    case Page::MaoObra:
        labour_.incluir();
        break;
    case Page::DadosAdic:
        halls_.incluir();
        break;
    case Page::List:
    case Page::Header:
        TfrmPadrao::sbtIncluirClick();
        header_.dbeTpEvento->setFocus(Qt::OtherFocusReason);
        break;
    }
}

void TfrmLancPadrao::sbtAlterarClick() {
    switch (currentPage()) {
    case Page::List:
    case Page::Header:
        TfrmPadrao::sbtAlterarClick();
        break;
    case Page::Observacao:
        insertOrEditObservation(cdsObsExt);
        break;
    case Page::Itens:
        items_.alterar();
        break;
    case Page::MaoObra:
    case Page::DadosAdic:
        // No labour or hall row is opened here. The header alone goes into edit, and
        // dtsPadraoStateChange answers by closing the list page and setting the commands for
        // editing.
        cdsOrcaFesta.edit();
        break;
    }
}

} // namespace eventos::screen
