// TfrmLancPadrao: commands on the budget list (filter, refresh, navigator,
// sort, search, parameters).
#include "filter_dialog/cria_filtro.h"
#include "platform/client/abort.h"
#include "platform/client/uiservices.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QScopedValueRollback>

namespace eventos::screen {

using eventos::dataset::State;

void TfrmLancPadrao::leaveBudgetForList() {
    if (!saving_.askToDropBudget())
        throw eventos::client::SilentAbort{};
}

void TfrmLancPadrao::sbtFiltroClick() {
    leaveBudgetForList();
    // The list fetched here can give the list grid the focus (the page
    // handling of the list page) while the dialog's outcome is still to be
    // recorded: that focus must not open the dialog a second time.
    const QScopedValueRollback running(filterRunning_, true);
    UnitState& u = unit();
    u.Filtro.Filial = u.stFilial;
    const bool confirmed = eventos::filter::CriaFiltroOrcPadrao(u.Filtro);
    // A cancelled dialog still refreshes the list, with the previous filter.
    DadosOrcamento();
    repaint();
    if (!confirmed)
        throw eventos::client::SilentAbort{};
    u.boFiltro = false;
}

void TfrmLancPadrao::sbtVerificarClick() {
    leaveBudgetForList();
    DadosOrcamento();
}

void TfrmLancPadrao::dbgPadraoEnter() {
    if (!unit().boFiltro || filterRunning_)
        return;
    sbtFiltroClick();
    unit().boFiltro = false;
}

void TfrmLancPadrao::dbgPadraoTitleClick(const QString& fieldName) {
    leaveBudgetForList();
    cdsOrcaFesta.setIndexFieldNames(fieldName);
}

void TfrmLancPadrao::dbnPadraoClick() {
    if (cdsOrcaFesta.state() != State::Browse)
        return;
    switch (currentPage()) {
    case Page::Itens:
        loadWholeBudget();
        if (items_.cdsItemOrca.isEmpty())
            items_.cdsItemOrcaAfterScroll();
        break;
    case Page::MaoObra:
        loadLabour();
        break;
    case Page::Observacao:
        loadObservation();
        break;
    case Page::DadosAdic:
        loadHalls();
        break;
    case Page::List:
    case Page::Header:
        break;
    }
    HabilitaBotoes();
}

void TfrmLancPadrao::sbtProcurarClick() {
    eventos::dataset::DataSet* set = nullptr;
    switch (currentPage()) {
    case Page::Itens:
        set = &items_.cdsItemOrca;
        break;
    case Page::MaoObra:
        set = &labour_.cdsMaoObra;
        break;
    case Page::DadosAdic:
        set = &halls_.cdsSalao;
        break;
    case Page::List:
    case Page::Header:
        leaveBudgetForList();
        TfrmPadrao::sbtProcurarClick();
        return;
    case Page::Observacao:
        return;
    }
    if (set->active())
        eventos::client::ui().procura(set);
}

void TfrmLancPadrao::sbtParamOrcPadraoClick() {
    const eventos::dataset::DataSet& param = cdsParamOrca;
    if (param.active() && !param.isEmpty() &&
        param.fieldByName(QStringLiteral("IDORIGPRUNITORE")).asString() == QLatin1String("C"))
        eventos::client::MensErro(msgPadrao.Msg(QStringLiteral("Param_Inv")), true);
    const eventos::dataset::DataSet& h = cdsOrcaFesta;
    eventos::client::ui().loadBPL(QStringLiteral("ORE03302"),
                                  {h.fieldByName(QStringLiteral("CDFILIAL")).asString(),
                                   h.fieldByName(QStringLiteral("NRORCAEVENTO")).asString(),
                                   h.fieldByName(QStringLiteral("NRSEQORCAEVE")).asString()});
}

} // namespace eventos::screen
