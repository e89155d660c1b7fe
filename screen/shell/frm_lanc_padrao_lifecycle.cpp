// TfrmLancPadrao: module entry, creation, activation and close.
#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "platform/client/session.h"
#include "platform/widgets/app.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTabWidget>

namespace eventos::screen {

TfrmLancPadrao::TfrmLancPadrao(QWidget* parent)
    : eventos::widgets::TfrmPadrao(QString::fromLatin1(kScreenCode), parent) {
    setObjectName(QStringLiteral("frmLancPadrao"));
    // Closing destroys the form, so the next CriaLancamento builds a new one instead of showing
    // this one again.
    setAttribute(Qt::WA_DeleteOnClose);
    msgPadrao.setLines(eventos::contracts::lancPadraoMessageLines());

    netLancPadrao.ServerName = eventos::contracts::kServerModule;
    netLancPadrao.ThrowException = false;
    // Set before FormCreate opens the connection, because host and port are filled in by this
    // callback.
    netLancPadrao.BeforeConnect = [this](eventos::client::TNetConnection& net) {
        netLancPadraoBeforeConnect(net);
    };

    dtsPadrao->setDataSet(&cdsOrcaFesta);
    dtsObsExt.setDataSet(&cdsObsExt);

    buildLayout();
    wireDataSets();
    header_.wire();
    items_.wire();
    labour_.wire();
    halls_.wire();
    // Raised last: until then HabilitaBotoes and the header handlers return early, as the widgets
    // and parts they use may not be ready.
    layoutBuilt_ = true;
}

// The flag is cleared when the unit points to this form or to none. If a newer form has already
// taken the place, the late destruction of an old one leaves its flag alone.
TfrmLancPadrao::~TfrmLancPadrao() {
    // A screen destroyed without a close (module unload) leaves no stale flag.
    if (unit().frmLancPadrao == this || unit().frmLancPadrao.isNull())
        unit().boStCriado = false;
}

// Product codes take the mask's shape as they are typed. The columns keep it
// (the fields lose theirs when a load brings them anew), from the screen's
// creation on: the host has set the mask before it opens the screen.
static void giveCodeMaskToGrids(TfrmLancPadrao& f) {
    for (eventos::widgets::TDBGrid* grid : {f.items().dbgItensOrca, f.labour().dbgMaoObra})
        grid->column(QStringLiteral("CDARVPROD")).typingMask = eventos::client::DBPict(0);
}

void TfrmLancPadrao::FormCreate() {
    TfrmPadrao::FormCreate();
    giveCodeMaskToGrids(*this);
    UnitState& u = unit();
    u.boStCriado = true;
    netLancPadrao.open();
    u.boFiltro = true;
    u.stFilial = header_.medCdFilial->Text();
    u.boReposiciona = false;
    SetActivePage(tshFolhaDados);
    u.Filtro.Servico.Todos = true;
    u.Filtro.Evento.Todos = true;
    u.Filtro.Servico.Lista.clear();
    u.Filtro.Evento.Lista.clear();
    for (Page p : {Page::Header, Page::Itens, Page::MaoObra, Page::DadosAdic, Page::Observacao})
        setPageEnabled(page(p), false);
    sets().createEmptyAtCreation();
    HabilitaBotoes();
    // Help has nothing to offer on this screen.
    mnuAjuda->setEnabled(false);
}

void TfrmLancPadrao::FormActivate() {
    TfrmPadrao::FormActivate();
    unit().stFilial = header_.medCdFilial->Text();
    sets().applyProductTreeMask(eventos::client::DBPict(0));
    giveCodeMaskToGrids(*this);
    items_.cdsItemOrca.fieldByName(QStringLiteral("VRITEMORCEVE")).tag = 1;
    items_.cdsItemOrca.fieldByName(QStringLiteral("CDARVPROD")).tag = 1;
    labour_.cdsMaoObra.fieldByName(QStringLiteral("CDARVPROD")).tag = 1;
}

void TfrmLancPadrao::FormClose() {
    UnitState& u = unit();
    u.stFilial.clear();
    netLancPadrao.close();
    // With this flag down, focus reaching the list grid during the close cannot open the filter
    // dialog.
    u.boFiltro = false;
    u.boStCriado = false;
    TfrmPadrao::FormClose();
}

void TfrmLancPadrao::netLancPadraoBeforeConnect(eventos::client::TNetConnection& net) {
    // Read at every (re)connection so a changed server address takes effect.
    net.Host = eventos::client::WebURL();
    net.Port = eventos::client::WebPort();
    net.Servers = eventos::client::WebServers();
}

namespace {

// Busy cursor for the duration of an entry call, restored also on failure.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Qt stacks override cursors, so the one set by the constructor needs exactly one restore.
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

void showNormalAgain(TfrmLancPadrao* screen) {
    // Inside the MDI area the form's parent is its subwindow, and that is the window to restore
    // and activate. Otherwise the form is a window of its own.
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
    // Both tests are needed: after a close the flag is down while the old form may still await
    // deletion, and a destroyed form leaves the pointer null.
    if (!u.boStCriado || u.frmLancPadrao.isNull()) {
        auto* screen = new TfrmLancPadrao();
        // Stored before create(), so code that runs during creation already finds the form through
        // unit().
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
