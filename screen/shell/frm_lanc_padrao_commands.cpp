// TfrmLancPadrao: the insert and edit commands, page by page.
#include "screen/shell/frm_lanc_padrao.h"

#include <utility>

namespace eventos::screen {

namespace {
void insertOrEditObservation(eventos::dataset::DataSet& obs) {
    // At most one observation per budget.
    if (obs.isEmpty())
        obs.insert();
    else
        obs.edit();
}

void startLine(TDBGrid* grid, const QString& column, eventos::dataset::DataSet& set) {
    grid->setFocus(Qt::OtherFocusReason);
    grid->setSelectedField(column);
    set.insert();
}
} // namespace

void TfrmLancPadrao::sbtIncluirClick() {
    switch (currentPage()) {
    case Page::Observacao:
        insertOrEditObservation(sets.cdsObsExt);
        break;
    case Page::Itens:
        startLine(dbgItensOrca, QStringLiteral("CDARVPROD"), sets.cdsItemOrca);
        break;
    case Page::MaoObra:
        startLine(dbgMaoObra, QStringLiteral("NRTURNO"), sets.cdsMaoObra);
        break;
    case Page::DadosAdic:
        startLine(dbgSalao, QStringLiteral("CDSALAOEVEN"), sets.cdsSalao);
        break;
    case Page::List:
    case Page::Header:
        TfrmPadrao::sbtIncluirClick();
        dbeTpEvento->setFocus(Qt::OtherFocusReason);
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
        insertOrEditObservation(sets.cdsObsExt);
        break;
    case Page::Itens: {
        sets.cdsItemOrca.edit();
        // Moving to the product code is not the user leaving a column.
        auto exitCheck = std::exchange(dbgItensOrca->onColExit, nullptr);
        dbgItensOrca->setFocus(Qt::OtherFocusReason);
        dbgItensOrca->setSelectedField(QStringLiteral("CDARVPROD"));
        dbgItensOrca->onColExit = std::move(exitCheck);
        pgcPadraoChange();
        break;
    }
    case Page::MaoObra:
    case Page::DadosAdic:
        sets.cdsOrcaFesta.edit();
        break;
    }
}

} // namespace eventos::screen
