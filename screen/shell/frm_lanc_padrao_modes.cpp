// TfrmLancPadrao: modes of the screen and which commands it offers.
#include "platform/client/abort.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QTabWidget>

namespace eventos::screen {

using eventos::dataset::DataSet;
using eventos::dataset::DataSource;
using eventos::dataset::State;
using eventos::widgets::TDBGrid;

QWidget* TfrmLancPadrao::page(Page p) const {
    switch (p) {
    case Page::List:
        return tshFolhaDados;
    case Page::Header:
        return tshFormulario;
    case Page::Itens:
        return items_.tshItens;
    case Page::MaoObra:
        return labour_.tshMaoObra;
    case Page::DadosAdic:
        return halls_.tshDadosAdic;
    case Page::Observacao:
        return tshObservacao;
    }
    // Reached just for a value outside the enum, which then counts as the list page.
    return tshFolhaDados;
}

// Finds the page by comparing widget pointers, so page() must return the very widgets held by the
// tab control. A shown widget that matches none of them counts as the list.
Page TfrmLancPadrao::currentPage() const {
    QWidget* shown = activePage();
    for (Page p :
         {Page::List, Page::Header, Page::Itens, Page::MaoObra, Page::DadosAdic, Page::Observacao})
        if (page(p) == shown)
            return p;
    return Page::List;
}

// A null page is ignored. A widget that is not in the tab control has no tab to switch, but its
// contents are still enabled or disabled.
void TfrmLancPadrao::setPageEnabled(QWidget* p, bool on) {
    if (!p)
        return;
    const int index = pgcPadrao->indexOf(p);
    if (index >= 0)
        pgcPadrao->setTabEnabled(index, on);
    p->setEnabled(on);
}

bool TfrmLancPadrao::isPageEnabled(QWidget* p) const {
    const int index = pgcPadrao->indexOf(p);
    // indexOf gives -1 for a widget that is not a tab, and that reads as disabled.
    return index >= 0 && pgcPadrao->isTabEnabled(index);
}

EnablingInputs TfrmLancPadrao::enablingInputs() const {
    EnablingInputs in;
    const DataSet& header = cdsOrcaFesta;
    in.header = header.state();
    in.hasList = header.active() && header.recordCount() > 0;
    in.page = currentPage();
    // A detail set that is not open counts as empty, so edit and delete stay off on its page until
    // its rows are loaded. The active test comes first so that a closed set is not asked for its
    // rows.
    in.itemsEmpty = !items_.cdsItemOrca.active() || items_.cdsItemOrca.isEmpty();
    in.labourEmpty = !labour_.cdsMaoObra.active() || labour_.cdsMaoObra.isEmpty();
    in.hallsEmpty = !halls_.cdsSalao.active() || halls_.cdsSalao.isEmpty();
    in.obsHasText = memObsExt && memObsExt->hasText();
    return in;
}

void TfrmLancPadrao::HabilitaBotoes() {
    if (!layoutBuilt_)
        return;
    const CommandEnabling on = computeEnabling(enablingInputs());
    // The menu mirrors copy each button's state.
    sbtIncluir->setEnabled(on.insert);
    sbtAlterar->setEnabled(on.edit);
    sbtExcluir->setEnabled(on.remove);
    sbtProcurar->setEnabled(on.search);
    sbtVerificar->setEnabled(on.refresh);
    sbtFiltro->setEnabled(on.filter);
    sbtParamOrcPadrao->setEnabled(on.params);
    spbConsSalPreItens->setEnabled(on.spreadHall);
    sbtImprimir->setEnabled(on.print);
    sbtCopiarNovo->setEnabled(on.copyAsNew);
    mnuIncluir->setEnabled(on.insert);
    mnuAlterar->setEnabled(on.edit);
    mnuExcluir->setEnabled(on.remove);
    mnuProcurar->setEnabled(on.search);
    mnuVerificar->setEnabled(on.refresh);
    mnuFiltrar->setEnabled(on.filter);
    mnuParamOrcPadrao->setEnabled(on.params);
    mnuImprimir->setEnabled(on.print);
}

// Opens and closes the pages by mode. Browsing a list with rows opens all six. Editing closes the
// list page, which keeps the user from picking another budget there with changes pending. In other
// states the pages stay as they are, and an empty list is dealt with in dtsPadraoDataChange.
void TfrmLancPadrao::dtsPadraoStateChange() {
    if (!dtsPadrao->dataSet())
        return;
    TfrmPadrao::dtsPadraoStateChange();
    if (!layoutBuilt_)
        return;
    const DataSet& header = cdsOrcaFesta;
    const bool hasList = header.active() && header.recordCount() > 0;
    if (header.state() == State::Browse && hasList) {
        for (Page p : {Page::List, Page::Header, Page::Itens, Page::MaoObra, Page::DadosAdic,
                       Page::Observacao})
            setPageEnabled(page(p), true);
    } else if (header.isEditing()) {
        setPageEnabled(tshFolhaDados, false);
        for (Page p : {Page::Header, Page::Itens, Page::MaoObra, Page::DadosAdic, Page::Observacao})
            setPageEnabled(page(p), true);
    }
    HabilitaBotoes();
}

void TfrmLancPadrao::dtsPadraoDataChange(const QString& fieldName) {
    TfrmPadrao::dtsPadraoDataChange(fieldName);
    if (!layoutBuilt_ || !dtsPadrao->dataSet())
        return;
    const DataSet& header = cdsOrcaFesta;
    // The first budget of an empty list being inserted is something to show:
    // the record count leaves it out, but the set is not empty.
    if (header.active() && !header.isEmpty())
        return;
    // An empty list has nothing to show on the header page.
    header_.dbeTpEvento->clear();
    header_.dbeTpServ->clear();
    header_.dbeQtConv->clear();
    header_.dbeTipo->clear();
    // A set that is not open has its fields cleared above, but the pages are changed just while
    // browsing.
    if (header.state() == State::Browse) {
        setPageEnabled(tshFolhaDados, true);
        for (Page p : {Page::Header, Page::Itens, Page::MaoObra, Page::DadosAdic, Page::Observacao})
            setPageEnabled(page(p), false);
    }
}

// Does nothing when the header is already in edit or insert, so a detail line typed into a new
// budget does not turn the header's insert into an edit.
void TfrmLancPadrao::detailStateChange(DataSet& detail) {
    // One confirmation or one cancellation covers header and details together.
    if (cdsOrcaFesta.state() == State::Browse && detail.isEditing())
        cdsOrcaFesta.edit();
}

void TfrmLancPadrao::detailDeleted() {
    // A line removed in its grid is a change like any other: Confirmar stores
    // it, Cancelar brings it back. The delete command sends its own at once.
    if (cdsOrcaFesta.state() == State::Browse && !cdsOrcaFesta.isEmpty() &&
        !saving_.sendingDeletion())
        cdsOrcaFesta.edit();
}

void TfrmLancPadrao::wireDataSets() {
    using eventos::client::guard;
    auto on = [this](DataSource& source, void (TfrmLancPadrao::*handler)()) {
        connect(&source, &DataSource::stateChange, this,
                [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    };
    on(dtsObsExt, &TfrmLancPadrao::dtsObsExtStateChange);

    // Set events of the form's own sets; each part wires its own.
    cdsOrcaFesta.afterScroll = [this](DataSet&) { cdsOrcaFestaAfterScroll(); };
    cdsOrcaFesta.afterInsert = [this](DataSet&) { cdsOrcaFestaAfterInsert(); };
    cdsOrcaFesta.afterCancel = [this](DataSet&) { cdsOrcaFestaAfterCancel(); };
    cdsOrcaFesta.beforePost = [this](DataSet&) { header_.cdsOrcaFestaBeforePost(); };
    cdsObsExt.beforePost = [this](DataSet&) { cdsObsExtBeforePost(); };
    cdsObsExt.afterCancel = [this](DataSet&) { cdsObsExtAfterCancel(); };

    // Grids.
    dbgPadrao->onEnter = [this](TDBGrid&) { dbgPadraoEnter(); };
    // The list grid has no key reaction of its own on this screen.
    dbgPadrao->onKeyPress = nullptr;
    connect(dbgPadrao, &TDBGrid::titleClicked, this, [this](int, const QString& field) {
        guard([this, field] { dbgPadraoTitleClick(field); });
    });
    // A move of the navigator would post the budget being typed.
    dbnPadrao->beforeAction = [this](eventos::widgets::TDBNavigator::Button) {
        leaveBudgetForList();
    };
    connect(dbnPadrao, &eventos::widgets::TDBNavigator::clicked, this,
            [this] { guard([this] { dbnPadraoClick(); }); });
    // The observation's text decides what insert, edit and delete offer there.
    connect(memObsExt, &QTextEdit::textChanged, this,
            [this] { guard([this] { HabilitaBotoes(); }); });
}

} // namespace eventos::screen
