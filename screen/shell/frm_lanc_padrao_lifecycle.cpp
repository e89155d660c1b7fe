// TfrmLancPadrao: module entry, creation, activation and close.
#include "contracts/lookup_queries.h"
#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "platform/client/session.h"
#include "platform/widgets/app.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTabWidget>

namespace eventos::screen {

namespace lk = eventos::contracts::lookup;

TfrmLancPadrao::TfrmLancPadrao(QWidget* parent)
    : eventos::widgets::TfrmPadrao(QString::fromLatin1(kScreenCode), parent) {
    setObjectName(QStringLiteral("frmLancPadrao"));
    setAttribute(Qt::WA_DeleteOnClose);
    msgPadrao.setLines(eventos::contracts::lancPadraoMessageLines());

    netLancPadrao.ServerName = eventos::contracts::kServerModule;
    netLancPadrao.ThrowException = false;
    netLancPadrao.BeforeConnect = [this](eventos::client::TNetConnection& net) {
        netLancPadraoBeforeConnect(net);
    };

    qryTpEvento = lk::qryTpEvento();
    qryTpServ = lk::qryTpServ();
    qryPrecoBase = lk::qryPrecoBase();
    qryPesqTota = lk::qryPesqTota();
    qryTurno = lk::qryTurno();
    qryVd_TipoEvento = lk::qryVd_TipoEvento();
    qryVd_TipoServ = lk::qryVd_TipoServ();
    qryVd_PrcBaseMO = lk::qryVd_PrcBaseMO();
    qryPreBase = lk::qryPreBase();
    qryVd_PrcBase = lk::qryVd_PrcBase();
    qrySubGrupProd = lk::qrySubGrupProd();
    qryVdSubGrupo = lk::qryVdSubGrupo();
    qryVdGrTotaProd = lk::qryVdGrTotaProd();
    qryVd_Equipe = lk::qryVd_Equipe();
    qryFilial = lk::qryFilial();
    qryVd_Filial = lk::qryVd_Filial();

    dtsPadrao->setDataSet(&sets.cdsOrcaFesta);
    dtsItemOrca.setDataSet(&sets.cdsItemOrca);
    dtsTotalizacao.setDataSet(&sets.cdsTotalizacao);
    dtsOpcao.setDataSet(&sets.cdsOpcao);
    dtsMaoObra.setDataSet(&sets.cdsMaoObra);
    dtsSalao.setDataSet(&sets.cdsSalao);
    dtsObsExt.setDataSet(&sets.cdsObsExt);
    dtsTpEvento.setDataSet(&qryTpEvento->dataSet());
    dtsTpServ.setDataSet(&qryTpServ->dataSet());
    dtsTipo.setDataSet(&sets.cdsTipo);
    dtsPrecoBase.setDataSet(&qryPrecoBase->dataSet());
    dtsFilial.setDataSet(&qryFilial->dataSet());
    dtsPesqTota.setDataSet(&qryPesqTota->dataSet());
    dtsTurno.setDataSet(&qryTurno->dataSet());
    dtsSubGrupProd.setDataSet(&qrySubGrupProd->dataSet());

    buildLayout();
    wireDataSets();
    wireSearchButtons();
    layoutBuilt_ = true;
}

TfrmLancPadrao::~TfrmLancPadrao() {
    // A screen destroyed without a close (module unload) leaves no stale flag.
    if (unit().frmLancPadrao == this || unit().frmLancPadrao.isNull())
        unit().boStCriado = false;
}

void TfrmLancPadrao::FormCreate() {
    TfrmPadrao::FormCreate();
    UnitState& u = unit();
    u.boStCriado = true;
    netLancPadrao.open();
    u.boFiltro = true;
    u.stFilial = medCdFilial->Text();
    u.boReposiciona = false;
    SetActivePage(tshFolhaDados);
    u.Filtro.Servico.Todos = true;
    u.Filtro.Evento.Todos = true;
    u.Filtro.Servico.Lista.clear();
    u.Filtro.Evento.Lista.clear();
    for (QWidget* p : {tshFormulario, tshItens, tshMaoObra, tshDadosAdic, tshObservacao})
        setPageEnabled(p, false);
    sets.createEmptyAtCreation();
    HabilitaBotoes();
    // Printing and help have nothing to offer on this screen.
    mnuImprimir->setEnabled(false);
    mnuAjuda->setEnabled(false);
}

void TfrmLancPadrao::FormActivate() {
    TfrmPadrao::FormActivate();
    unit().stFilial = medCdFilial->Text();
    sets.applyProductTreeMask(eventos::client::DBPict(0));
    sets.cdsItemOrca.fieldByName(QStringLiteral("VRITEMORCEVE")).tag = 1;
    sets.cdsItemOrca.fieldByName(QStringLiteral("CDARVPROD")).tag = 1;
    sets.cdsMaoObra.fieldByName(QStringLiteral("CDARVPROD")).tag = 1;
}

void TfrmLancPadrao::FormClose() {
    UnitState& u = unit();
    u.stFilial.clear();
    netLancPadrao.close();
    u.boFiltro = false;
    u.boStCriado = false;
    TfrmPadrao::FormClose();
}

void TfrmLancPadrao::netLancPadraoBeforeConnect(eventos::client::TNetConnection& net) {
    // Read at every (re)connection so a changed server address takes effect.
    net.Host = eventos::client::WebURL();
    net.Port = eventos::client::WebPort();
}

void TfrmLancPadrao::cdsItemOrcaAfterOpen() {
    unit().boAlteraPreco = false;
    unit().stAltQtde = QStringLiteral("N");
}

namespace {

// Busy cursor for the duration of an entry call, restored also on failure.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

void showNormalAgain(TfrmLancPadrao* screen) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget())) {
        sub->showNormal();
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        return;
    }
    screen->showNormal();
    screen->raise();
    screen->activateWindow();
}

} // namespace

void CriaLancamento() {
    WaitCursor cursor;
    UnitState& u = unit();
    if (!u.boStCriado || u.frmLancPadrao.isNull()) {
        auto* screen = new TfrmLancPadrao();
        u.frmLancPadrao = screen;
        screen->create();
        u.boStCriado = true;
        eventos::widgets::showAsMdiChild(screen);
    }
    showNormalAgain(u.frmLancPadrao);
}

void IniProc() {
    CriaLancamento();
}

} // namespace eventos::screen
