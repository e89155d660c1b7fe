// TfrmLancPadrao: modes of the screen and which commands it offers.
#include "platform/client/abort.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QTabWidget>

namespace eventos::screen {

using eventos::dataset::DataSet;
using eventos::dataset::State;

QWidget* TfrmLancPadrao::page(Page p) const {
    switch (p) {
    case Page::List:
        return tshFolhaDados;
    case Page::Header:
        return tshFormulario;
    case Page::Itens:
        return tshItens;
    case Page::MaoObra:
        return tshMaoObra;
    case Page::DadosAdic:
        return tshDadosAdic;
    case Page::Observacao:
        return tshObservacao;
    }
    return tshFolhaDados;
}

Page TfrmLancPadrao::currentPage() const {
    QWidget* shown = activePage();
    for (Page p :
         {Page::List, Page::Header, Page::Itens, Page::MaoObra, Page::DadosAdic, Page::Observacao})
        if (page(p) == shown)
            return p;
    return Page::List;
}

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
    return index >= 0 && pgcPadrao->isTabEnabled(index);
}

EnablingInputs TfrmLancPadrao::enablingInputs() const {
    EnablingInputs in;
    const DataSet& header = sets.cdsOrcaFesta;
    in.header = header.state();
    in.hasList = header.active() && header.recordCount() > 0;
    in.page = currentPage();
    in.itemsEmpty = !sets.cdsItemOrca.active() || sets.cdsItemOrca.isEmpty();
    in.labourEmpty = !sets.cdsMaoObra.active() || sets.cdsMaoObra.isEmpty();
    in.hallsEmpty = !sets.cdsSalao.active() || sets.cdsSalao.isEmpty();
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
    mnuIncluir->setEnabled(on.insert);
    mnuAlterar->setEnabled(on.edit);
    mnuExcluir->setEnabled(on.remove);
    mnuProcurar->setEnabled(on.search);
    mnuVerificar->setEnabled(on.refresh);
    mnuFiltrar->setEnabled(on.filter);
    mnuParamOrcPadrao->setEnabled(on.params);
}

void TfrmLancPadrao::dtsPadraoStateChange() {
    if (!dtsPadrao->dataSet())
        return;
    TfrmPadrao::dtsPadraoStateChange();
    if (!layoutBuilt_)
        return;
    const DataSet& header = sets.cdsOrcaFesta;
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
    const DataSet& header = sets.cdsOrcaFesta;
    if (header.active() && header.recordCount() > 0)
        return;
    // An empty list has nothing to show on the header page.
    dbeTpEvento->clear();
    dbeTpServ->clear();
    dbeQtConv->clear();
    dbeTipo->clear();
    if (header.state() == State::Browse) {
        setPageEnabled(tshFolhaDados, true);
        for (Page p : {Page::Header, Page::Itens, Page::MaoObra, Page::DadosAdic, Page::Observacao})
            setPageEnabled(page(p), false);
    }
}

void TfrmLancPadrao::detailStateChange(DataSet& detail) {
    // One confirmation or one cancellation covers header and details together.
    if (sets.cdsOrcaFesta.state() == State::Browse && detail.isEditing())
        sets.cdsOrcaFesta.edit();
}

void TfrmLancPadrao::dtsItemOrcaStateChange() {
    detailStateChange(sets.cdsItemOrca);
}
void TfrmLancPadrao::dtsMaoObraStateChange() {
    detailStateChange(sets.cdsMaoObra);
}
void TfrmLancPadrao::dtsSalaoStateChange() {
    detailStateChange(sets.cdsSalao);
}
void TfrmLancPadrao::dtsObsExtStateChange() {
    detailStateChange(sets.cdsObsExt);
}

void TfrmLancPadrao::wireDataSets() {
    using eventos::client::guard;
    auto on = [this](DataSource& source, void (TfrmLancPadrao::*handler)()) {
        connect(&source, &DataSource::stateChange, this,
                [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    };
    on(dtsItemOrca, &TfrmLancPadrao::dtsItemOrcaStateChange);
    on(dtsMaoObra, &TfrmLancPadrao::dtsMaoObraStateChange);
    on(dtsSalao, &TfrmLancPadrao::dtsSalaoStateChange);
    on(dtsObsExt, &TfrmLancPadrao::dtsObsExtStateChange);

    // Set events: the handlers of each subsystem.
    BudgetSets& s = sets;
    s.cdsOrcaFesta.afterScroll = [this](DataSet&) { cdsOrcaFestaAfterScroll(); };
    s.cdsOrcaFesta.afterInsert = [this](DataSet&) { cdsOrcaFestaAfterInsert(); };
    s.cdsOrcaFesta.afterCancel = [this](DataSet&) { cdsOrcaFestaAfterCancel(); };
    s.cdsOrcaFesta.beforePost = [this](DataSet&) { cdsOrcaFestaBeforePost(); };
    s.cdsItemOrca.afterOpen = [this](DataSet&) { cdsItemOrcaAfterOpen(); };
    s.cdsItemOrca.beforeInsert = [this](DataSet&) { cdsItemOrcaBeforeInsert(); };
    s.cdsItemOrca.afterInsert = [this](DataSet&) { cdsItemOrcaAfterInsert(); };
    s.cdsItemOrca.beforePost = [this](DataSet&) { cdsItemOrcaBeforePost(); };
    s.cdsItemOrca.afterPost = [this](DataSet&) { cdsItemOrcaAfterPost(); };
    s.cdsItemOrca.afterScroll = [this](DataSet&) { cdsItemOrcaAfterScroll(); };
    s.cdsMaoObra.afterInsert = [this](DataSet&) { cdsMaoObraAfterInsert(); };
    s.cdsMaoObra.beforePost = [this](DataSet&) { cdsMaoObraBeforePost(); };
    s.cdsMaoObra.afterPost = [this](DataSet&) { cdsMaoObraAfterPost(); };
    s.cdsSalao.afterInsert = [this](DataSet&) { cdsSalaoAfterInsert(); };
    s.cdsSalao.beforePost = [this](DataSet&) { cdsSalaoBeforePost(); };
    s.cdsSalao.afterPost = [this](DataSet&) { cdsSalaoAfterPost(); };
    s.cdsObsExt.beforePost = [this](DataSet&) { cdsObsExtBeforePost(); };
    s.cdsObsExt.afterCancel = [this](DataSet&) { cdsObsExtAfterCancel(); };

    // Grids.
    dbgPadrao->onEnter = [this](TDBGrid&) { dbgPadraoEnter(); };
    // The list grid has no key reaction of its own on this screen.
    dbgPadrao->onKeyPress = nullptr;
    connect(dbgPadrao, &TDBGrid::titleClicked, this, [this](int, const QString& field) {
        guard([this, field] { dbgPadraoTitleClick(field); });
    });
    connect(dbnPadrao, &eventos::widgets::TDBNavigator::clicked, this,
            [this] { guard([this] { dbnPadraoClick(); }); });
    connect(dbgItensOrca, &TDBGrid::editButtonClicked, this, [this](const QString& field) {
        guard([this, field] { dbgItensOrcaEditButtonClick(field); });
    });
    dbgItensOrca->onColExit = [this](TDBGrid&) { dbgItensOrcaColExit(); };
    dbgItensOrca->onKeyPress = [this](TDBGrid&, QKeyEvent* e) { return dbgItensOrcaKeyPress(e); };
    connect(dbgMaoObra, &TDBGrid::editButtonClicked, this, [this](const QString& field) {
        guard([this, field] { dbgMaoObraEditButtonClick(field); });
    });
    dbgMaoObra->onColExit = [this](TDBGrid&) { dbgMaoObraColExit(); };
    connect(dbgSalao, &TDBGrid::editButtonClicked, this, [this](const QString& field) {
        guard([this, field] { dbgSalaoEditButtonClick(field); });
    });
    dbgSalao->onColExit = [this](TDBGrid&) { dbgSalaoColExit(); };
    // The observation's text decides what insert, edit and delete offer there.
    connect(memObsExt, &QTextEdit::textChanged, this,
            [this] { guard([this] { HabilitaBotoes(); }); });

    // Header and branch controls.
    medCdFilial->onEnter = [this] { medCdFilialEnter(); };
    medCdFilial->onExit = [this] { medCdFilialExit(); };
    connect(medCdFilial, &QLineEdit::textEdited, this,
            [this] { guard([this] { medCdFilialChange(); }); });
    dbeTpEvento->onExit = [this] { dbeTpEventoExit(); };
    dbeTpServ->onExit = [this] { dbeTpServExit(); };
    dbeQtConv->onExit = [this] { dbeQtConvExit(); };
    dbeTipo->onExit = [this] { dbeTipoExit(); };
    medDuracao->onExit = [this] { medDuracaoExit(); };
    connect(medDuracao, &QLineEdit::textEdited, this,
            [this] { guard([this] { medDuracaoChange(); }); });
    dbePrecoBase->onEnter = [this] { dbePrecoBaseEnter(); };
    dbePrecoBase->onExit = [this] { dbePrecoBaseExit(); };
    dbePreBase->onEnter = [this] { dbePreBaseEnter(); };
    dbePreBase->onExit = [this] { dbePreBaseExit(); };
}

} // namespace eventos::screen
