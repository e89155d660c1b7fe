// The entry screen with real widgets (offscreen): entry points, creation and
// close, the unit state, pages and commands by mode, and the padded lookups.
// Whatever shows a page or picks from a search loads the budget from the
// server, so those tests run on a live one (shell_test.cpp).
#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "platform/client/scripted_ui.h"
#include "platform/client/session.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "tests/screen/screen_support.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace eventos::screen;
using eventos::client::ScriptedUi;
using eventos::client::SilentAbort;
using eventos::client::TADOIBQuery;
using eventos::dataset::DataPacket;
using eventos::dataset::DataSet;
using eventos::dataset::State;
using eventos::widgets::TDBGrid;
using eventos::widgets::TNumberEdit;

namespace {

// Deletions posted with deleteLater() wait for an event loop, and processEvents() alone does not
// run them here. Sending DeferredDelete explicitly destroys a closed screen at once; the second
// call then delivers whatever events are still queued.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A packet for the set with the given records (field name -> value).
DataPacket packetFor(const DataSet& set, const QList<QVariantMap>& records) {
    // The fields come from the set itself and each row is filled in that order, so the order of
    // names in a record does not matter. A field the record leaves out becomes an invalid
    // QVariant, and a name the set lacks is dropped.
    DataPacket p;
    p.fields = set.packetFields();
    for (const QVariantMap& r : records) {
        eventos::dataset::Row row;
        for (const auto& f : p.fields)
            row << r.value(f.name);
        p.rows << row;
    }
    return p;
}

// Only the number and the title vary, so tests tell records apart by these two. The branch "0001",
// the number and the sequence "00" together are the key that the parameters test expects back.
QVariantMap budget(const char* number, const char* title) {
    return {{"CDFILIAL", "0001"},
            {"NRORCAEVENTO", number},
            {"NRSEQORCAEVE", "00"},
            {"CDTIPOEVENTO", "001"},
            {"NMTIPOEVENTO", "Casamento"},
            {"CDTPSERVEVEN", "001"},
            {"NMTPSERVEVEN", "Buffet completo"},
            {"QTCONVORCEVE", 150.0},
            {"DSTITUORCEVE", title},
            {"CDPRECOBASE", "01"},
            {"CDPREBAMOBRA", "01"}};
}

// Each test gets its own screen, created through the real entry point, with the lookup database
// and scripted dialogs around it. The unit state outlives the screen, so it is reset both before
// and after the test.
class ScreenTest : public ::testing::Test {
  protected:
    // The order matters: the application must exist before any widget, and the state is reset and
    // the database and dialogs are ready before CriaLancamento() builds the screen. If the final
    // assertion fails, the test body is skipped but TearDown() still runs.
    void SetUp() override {
        eventos::testing::app();
        resetUnitState();
        db_ = std::make_unique<eventos::testing::LookupDb>();
        ui_ = std::make_unique<ScriptedUi>();
        CriaLancamento();
        frm = unit().frmLancPadrao;
        ASSERT_NE(nullptr, frm.data());
    }
    void TearDown() override {
        // A test may have closed and destroyed the screen itself, or setup may have failed; the
        // QPointer is then null and there is nothing to close.
        if (frm) {
            // A budget left in editing is cancelled first, so that close() starts with no pending
            // change.
            if (frm->cdsOrcaFesta.isEditing())
                frm->cdsOrcaFesta.cancel();
            frm->close();
        }
        // The screen is destroyed here, while the dialogs and the database still exist. Resetting
        // those first would let its destructor run without them.
        flushDeletes();
        ui_.reset();
        db_.reset();
        resetUnitState();
    }
    // The list fetched with these budgets, as the loading would leave it.
    void withList(const QList<QVariantMap>& budgets) {
        // Replaces the whole content of the list without a server. HabilitaBotoes() then brings
        // pages and commands in line with the new records, so a test can check them right after
        // this call.
        frm->cdsOrcaFesta.setData(packetFor(frm->cdsOrcaFesta, budgets));
        frm->HabilitaBotoes();
    }
    // Reads the pointer at each call, so it stays right after a test replaces ui_ with a new
    // object.
    ScriptedUi& ui() { return *ui_; }

    // Does not own the screen. It turns null when the screen is destroyed, so a test that creates
    // a second one must assign it again.
    QPointer<TfrmLancPadrao> frm;
    std::unique_ptr<eventos::testing::LookupDb> db_;
    std::unique_ptr<ScriptedUi> ui_;
};

} // namespace

// --- entry points and lifecycle -------------------------------------------------

TEST_F(ScreenTest, CallingTheEntryPointTwiceShowsTheSameScreen) {
    EXPECT_TRUE(frm->isVisible());
    // Minimizing first gives the second call something to undo: it has to bring back the existing
    // window, not merely leave it alone.
    frm->showMinimized();
    CriaLancamento();
    EXPECT_EQ(frm.data(), unit().frmLancPadrao.data());
    EXPECT_TRUE(frm->isVisible());
    EXPECT_FALSE(frm->isMinimized());
    IniProc();
    EXPECT_EQ(frm.data(), unit().frmLancPadrao.data());
    EXPECT_TRUE(unit().boStCriado);
}

TEST_F(ScreenTest, AfterCloseTheNextCallCreatesAFreshScreenWithTheFilterDueAgain) {
    // A record is loaded and the filter flag lowered before closing, so the empty list and the
    // raised flag checked later can only come from the new screen.
    withList({budget("0000000007", "Casamento")});
    unit().boFiltro = false;
    // A second QPointer watches the old screen, because frm is pointed at the new one further
    // down.
    QPointer<TfrmLancPadrao> first = frm;
    frm->close();
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(unit().boStCriado);
    // Closing leaves the flag down; it is creation that raises it, as the check after the next
    // CriaLancamento() shows.
    EXPECT_FALSE(unit().boFiltro);
    EXPECT_TRUE(unit().stFilial.isEmpty());

    CriaLancamento();
    frm = unit().frmLancPadrao;
    ASSERT_FALSE(frm.isNull());
    EXPECT_TRUE(unit().boStCriado);
    EXPECT_TRUE(unit().boFiltro);
    // Passes both when the set is closed and when it is open without records; it fails only if
    // there are records.
    EXPECT_FALSE(frm->cdsOrcaFesta.active() && !frm->cdsOrcaFesta.isEmpty());
    EXPECT_EQ(frm->tshFolhaDados, frm->activePage());
}

TEST_F(ScreenTest, AGuestRangeOutlivesTheScreenWhileTypeChoicesGoBackToAll) {
    eventos::filter::TFiltro& f = unit().Filtro;
    f.Quantidade = {false, QStringLiteral("50"), QStringLiteral("80")};
    f.Servico = {false, QStringLiteral("001,007")};
    f.Evento = {false, QStringLiteral("002")};
    frm->close();
    flushDeletes();
    CriaLancamento();
    frm = unit().frmLancPadrao;
    EXPECT_FALSE(f.Quantidade.Todos);
    EXPECT_EQ(QStringLiteral("50"), f.Quantidade.De);
    EXPECT_EQ(QStringLiteral("80"), f.Quantidade.Ate);
    EXPECT_TRUE(f.Servico.Todos);
    EXPECT_TRUE(f.Servico.Lista.isEmpty());
    EXPECT_TRUE(f.Evento.Todos);
    EXPECT_TRUE(f.Evento.Lista.isEmpty());
}

TEST_F(ScreenTest, ActivationTakesTheBranchAsTypedAndTheCodeMask) {
    eventos::client::setDBPict(0, QStringLiteral("9.99.9999;0; "));
    // Setting the value alone does not reach the unit state, which is why stFilial is still empty
    // on the next line. FormActivate() is what copies it.
    frm->header().medCdFilial->setValue(QStringLiteral("0002"));
    EXPECT_TRUE(unit().stFilial.isEmpty());
    frm->FormActivate();
    EXPECT_EQ(QStringLiteral("0002"), unit().stFilial);
    // The mask set under index 0 has to arrive unchanged in the product code field of both sets,
    // the items and the cost search.
    EXPECT_EQ(QStringLiteral("9.99.9999;0; "),
              frm->items().cdsItemOrca.fieldByName("CDARVPROD").editMask);
    EXPECT_EQ(QStringLiteral("9.99.9999;0; "),
              frm->items().cdsCustoPesqProd.fieldByName("CDARVPROD").editMask);
    EXPECT_EQ(1, frm->items().cdsItemOrca.fieldByName("VRITEMORCEVE").tag);
    EXPECT_EQ(1, frm->labour().cdsMaoObra.fieldByName("CDARVPROD").tag);
}

TEST_F(ScreenTest, ConnectionTakesHostAndPortFromTheSessionAtEveryConnect) {
    eventos::client::setWebURL(QStringLiteral("127.0.0.1"));
    eventos::client::setWebPort(8311);
    // Host and port are read while connecting, so the connection is closed first to make open() a
    // real connect that picks up the values set above.
    frm->netLancPadrao.close();
    frm->netLancPadrao.open();
    EXPECT_EQ(QStringLiteral("ORE03300.rdmLancPadrao"), frm->netLancPadrao.ServerName);
    EXPECT_FALSE(frm->netLancPadrao.ThrowException);
    EXPECT_EQ(QStringLiteral("127.0.0.1"), frm->netLancPadrao.Host);
    EXPECT_EQ(8311, frm->netLancPadrao.Port);
}

TEST_F(ScreenTest, ConnectionTakesTheHostsServerListAtEveryConnect) {
    const QList<eventos::client::ServerAddress> servers{{QStringLiteral("127.0.0.1"), 8311},
                                                        {QStringLiteral("127.0.0.2"), 8312}};
    eventos::client::setWebServers(servers);
    frm->netLancPadrao.close();
    frm->netLancPadrao.open();
    EXPECT_EQ(servers, frm->netLancPadrao.Servers);
    // With several servers listed, the connection starts on the first one.
    EXPECT_EQ(servers.first(), frm->netLancPadrao.currentServer());
    eventos::client::setWebPort(8311); // back to one server for the tests after this one
}

TEST_F(ScreenTest, CreatedScreenShowsTheEmptyListWithOnlyTheListPageEnabled) {
    EXPECT_EQ(TfrmLancPadrao::caption(), frm->windowTitle());
    EXPECT_EQ(QStringLiteral("ORE03300"), frm->screenCode());
    EXPECT_EQ(frm->tshFolhaDados, frm->activePage());
    EXPECT_TRUE(frm->isPageEnabled(frm->tshFolhaDados));
    for (QWidget* p : {frm->tshFormulario, frm->items().tshItens, frm->labour().tshMaoObra,
                       frm->halls().tshDadosAdic, frm->tshObservacao})
        EXPECT_FALSE(frm->isPageEnabled(p)) << p->objectName().toStdString();
    QStringList captions;
    for (int i = 0; i < frm->pgcPadrao->count(); ++i)
        captions << frm->pgcPadrao->tabText(i);
    ASSERT_EQ(6, captions.size());
    // mid(2) skips the first two tabs, whose captions are not checked here, and leaves the last
    // four of the six.
    EXPECT_EQ((QStringList{"Itens", "Mão de Obra", "Dados Adicionais", "Observação Externa"}),
              captions.mid(2));
    EXPECT_TRUE(frm->sbtFiltro->isEnabled());
    EXPECT_FALSE(frm->sbtParamOrcPadrao->isEnabled());
    EXPECT_FALSE(frm->spbConsSalPreItens->isEnabled());
    EXPECT_FALSE(frm->sbtImprimir->isEnabled());
    // Inserting is off until a list has been fetched. A fetched list without records turns it on,
    // as AnEmptyListOffersOnlyInsertAndFilter checks.
    EXPECT_FALSE(frm->sbtIncluir->isEnabled());
    EXPECT_FALSE(frm->mnuImprimir->isEnabled());
    EXPECT_FALSE(frm->mnuAjuda->isEnabled());
    // These sets must already be open on a new screen, although the list has no budgets yet.
    for (DataSet* set : frm->sets().createdAtCreation())
        EXPECT_TRUE(set->active()) << set->name().toStdString();
    EXPECT_EQ(QStringLiteral("N"), unit().stAltQtde);
    EXPECT_TRUE(unit().boFiltro);
}

TEST_F(ScreenTest, ToolbarHintsMenuEntriesAndShortcuts) {
    EXPECT_EQ(QStringLiteral("Filtrar"), frm->sbtFiltro->toolTip());
    EXPECT_EQ(QStringLiteral("Parâmetros do Orçamento Padrão"), frm->sbtParamOrcPadrao->toolTip());
    EXPECT_EQ(QStringLiteral("Valor do salão compõe valor unitário dos itens"),
              frm->spbConsSalPreItens->toolTip());
    // The ampersand marks the mnemonic letter and is part of text(), so it has to appear in the
    // expected string. The tooltips above have none.
    EXPECT_EQ(QStringLiteral("&Filtrar"), frm->mnuFiltrar->text());
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_L), frm->mnuFiltrar->shortcut());
    EXPECT_EQ(QStringLiteral("Parâmetros do &Orçamento Padrão"), frm->mnuParamOrcPadrao->text());
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_O), frm->mnuParamOrcPadrao->shortcut());
    EXPECT_EQ(QStringLiteral("Marcador"), frm->fmpObsExt->btnMarcador->toolTip());
    EXPECT_EQ(QStringLiteral("Alinhar centralizado"), frm->fmpObsExt->btnCentro->toolTip());
}

TEST_F(ScreenTest, TotalsPanelShowsFourReadOnlyTotalsUnderBoldCaptions) {
    const struct {
        TNumberEdit* edit;
        const char* caption;
    } totals[] = {{frm->items().nedTotalItem, "Total Itens"},
                  {frm->items().nedVrMaoObra, "Mão de Obra"},
                  {frm->items().nedTotSalao, "Salão"},
                  {frm->items().nedTotLiq, "Total Líquido"}};
    for (const auto& t : totals) {
        EXPECT_TRUE(t.edit->isReadOnly()) << t.caption;
        QLabel* caption = nullptr;
        // The caption is found through its buddy link, not by name or position. A label that loses
        // its buddy therefore fails the test even if it still looks right on screen.
        for (QLabel* l : frm->items().tshItens->findChildren<QLabel*>())
            if (l->buddy() == t.edit)
                caption = l;
        ASSERT_NE(nullptr, caption) << t.caption;
        EXPECT_EQ(QString::fromUtf8(t.caption), caption->text());
        EXPECT_TRUE(caption->font().bold()) << t.caption;
    }
}

TEST_F(ScreenTest, TheBranchComesFirstInTheTabOrder) {
    EXPECT_EQ(QStringLiteral(">aaaa;0; "), frm->header().medCdFilial->editMask());
    EXPECT_EQ(frm->pgcPadrao, frm->header().medCdFilial->nextInFocusChain());
    // Lets pending focus events arrive before the focus is read. focusWidget() asks which child
    // holds the focus within this window, so the check does not need the window to be the active
    // one.
    QCoreApplication::processEvents();
    EXPECT_EQ(frm->header().medCdFilial, frm->focusWidget());
    EXPECT_TRUE(frm->header().panFilial->isAncestorOf(frm->header().medCdFilial));
    EXPECT_TRUE(frm->header().panFilial->isAncestorOf(frm->header().btnPesqFilial));
    EXPECT_TRUE(frm->header().edtNmFilial->isReadOnly());
}

TEST_F(ScreenTest, ListGridColumns) {
    const auto& cols = frm->dbgPadrao->columns();
    ASSERT_EQ(6, cols.size());
    // Columns in display order with their widths. The budget number comes last with width 0: it
    // takes no room in the grid but still counts as one of the six columns.
    struct {
        const char* field;
        int width;
    } expected[] = {{"NMTIPOEVENTO", 147}, {"NMTPSERVEVEN", 199}, {"QTCONVORCEVE", 88},
                    {"DSTITUORCEVE", 300}, {"NMTPRECEOREV", 112}, {"NRORCAEVENTO", 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(QString::fromLatin1(expected[i].field), cols.at(i).fieldName);
        EXPECT_EQ(expected[i].width, cols.at(i).width) << expected[i].field;
    }
    EXPECT_EQ(QStringLiteral("Qt. Convidados"), cols.at(2).title);
    EXPECT_TRUE(cols.at(2).titleAlignment & Qt::AlignRight);
    EXPECT_TRUE(frm->dbgPadrao->isGridReadOnly());
}

// --- modes and enabling ------------------------------------------------------------

TEST_F(ScreenTest, AFetchedListEnablesEveryPageAndTheListCommands) {
    withList({budget("0000000007", "Casamento"), budget("0000000008", "Formatura")});
    for (QWidget* p : {frm->tshFolhaDados, frm->tshFormulario, frm->items().tshItens,
                       frm->labour().tshMaoObra, frm->halls().tshDadosAdic, frm->tshObservacao})
        EXPECT_TRUE(frm->isPageEnabled(p)) << p->objectName().toStdString();
    for (QAction* a : {frm->sbtIncluir, frm->sbtAlterar, frm->sbtExcluir, frm->sbtProcurar,
                       frm->sbtVerificar, frm->sbtFiltro, frm->sbtParamOrcPadrao})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Each menu entry copies its button.
    EXPECT_TRUE(frm->mnuAlterar->isEnabled());
    EXPECT_TRUE(frm->mnuParamOrcPadrao->isEnabled());
    // This command stays off even with budgets in the list, unlike the others above.
    EXPECT_FALSE(frm->spbConsSalPreItens->isEnabled());
}

TEST_F(ScreenTest, AnEmptyListOffersOnlyInsertAndFilter) {
    withList({});
    // Calls the data change handler directly after the empty list is loaded, so the states checked
    // below hold after both HabilitaBotoes() and this handler have run.
    frm->dtsPadraoDataChange(QString());
    EXPECT_TRUE(frm->sbtIncluir->isEnabled());
    EXPECT_TRUE(frm->sbtFiltro->isEnabled());
    for (QAction* a : {frm->sbtAlterar, frm->sbtExcluir, frm->sbtProcurar, frm->sbtVerificar,
                       frm->sbtParamOrcPadrao})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(frm->mnuAlterar->isEnabled());
    EXPECT_TRUE(frm->isPageEnabled(frm->tshFolhaDados));
    EXPECT_FALSE(frm->isPageEnabled(frm->items().tshItens));
}

TEST_F(ScreenTest, AChangeToADetailPutsTheBudgetIntoEditing) {
    // The detail sets belong to different parts of the screen, so each case carries a function
    // that fetches its set from the form. The name is used only in failure messages.
    struct {
        const char* name;
        std::function<DataSet&(TfrmLancPadrao&)> detail;
    } cases[] = {
        {"cdsItemOrca", [](TfrmLancPadrao& f) -> DataSet& { return f.items().cdsItemOrca; }},
        {"cdsMaoObra", [](TfrmLancPadrao& f) -> DataSet& { return f.labour().cdsMaoObra; }},
        {"cdsSalao", [](TfrmLancPadrao& f) -> DataSet& { return f.halls().cdsSalao; }},
        {"cdsObsExt", [](TfrmLancPadrao& f) -> DataSet& { return f.cdsObsExt; }},
    };
    for (const auto& c : cases) {
        // Reloading the list for each case starts the budget in Browse, which the assertion
        // confirms. Otherwise an Edit state left by the previous case could make this one pass.
        withList({budget("0000000007", "Casamento")});
        ASSERT_EQ(State::Browse, frm->cdsOrcaFesta.state()) << c.name;
        DataSet& detail = c.detail(*frm);
        // Only the detail is touched. The budget must move to Edit as a result, which closes the
        // list page and turns off filter, search and the other list commands while the item page
        // stays open.
        detail.append();
        EXPECT_EQ(State::Edit, frm->cdsOrcaFesta.state()) << c.name;
        EXPECT_FALSE(frm->isPageEnabled(frm->tshFolhaDados)) << c.name;
        EXPECT_TRUE(frm->isPageEnabled(frm->items().tshItens)) << c.name;
        for (QAction* a : {frm->sbtFiltro, frm->sbtParamOrcPadrao, frm->sbtProcurar,
                           frm->sbtVerificar, frm->mnuFiltrar})
            EXPECT_FALSE(a->isEnabled()) << c.name << ": " << a->objectName().toStdString();
        // Both sets leave editing, detail first, so the next case can load a new list with nothing
        // pending.
        detail.cancel();
        frm->cdsOrcaFesta.cancel();
    }
}

// --- commands of the list -----------------------------------------------------------

TEST_F(ScreenTest, ParametersAreBlockedWhenUnitPricesComeFromTheCost) {
    withList({budget("0000000007", "Casamento")});
    DataSet& param = frm->cdsParamOrca;
    // The value "C" in IDORIGPRUNITORE blocks the command, while "P", used in the next test, lets
    // it through. The nested braces are the list of records, one record, and its single field.
    param.setData(packetFor(param, {{{"IDORIGPRUNITORE", "C"}}}));
    // The error has to be announced before the click. The click then shows it and leaves through
    // SilentAbort, and verify() confirms that the message did appear.
    ui().expectError(QStringLiteral(
        "Operação Bloqueada. Parâmetros do Orçamento Padrão não pode ser utilizado quando o "
        "sistema está parametrizado para usar o custo do produto."));
    EXPECT_THROW(frm->sbtParamOrcPadraoClick(), SilentAbort);
    ui().verify();
}

TEST_F(ScreenTest, ParametersScreenReceivesTheBudgetKey) {
    withList({budget("0000000007", "Casamento")});
    DataSet& param = frm->cdsParamOrca;
    param.setData(packetFor(param, {{{"IDORIGPRUNITORE", "P"}}}));
    QVariantList got;
    // The callback takes the place of the loaded module and keeps the parameters it receives. They
    // are compared as a list, so their order counts: branch, number, sequence.
    ui().expectLoadBPL(QStringLiteral("ORE03302"), [&](const QVariantList& p) { got = p; });
    frm->sbtParamOrcPadraoClick();
    ui().verify();
    EXPECT_EQ((QVariantList{"0001", "0000000007", "00"}), got);
}

TEST_F(ScreenTest, ATitleClickOrdersTheListByThatColumn) {
    // The first record loaded, number 9 "Bodas", comes first under neither ordering. By title the
    // top is "Aniversário", number 8; by number it is 7, so each click has to reorder the list for
    // its check to pass.
    withList({budget("0000000009", "Bodas"), budget("0000000007", "Casamento"),
              budget("0000000008", "Aniversário")});
    frm->dbgPadraoTitleClick(QStringLiteral("DSTITUORCEVE"));
    // Moves to the top of the new order, so the check reads the order and not the record the
    // cursor happened to be on.
    frm->cdsOrcaFesta.first();
    EXPECT_EQ(QStringLiteral("Aniversário"),
              frm->cdsOrcaFesta.fieldByName("DSTITUORCEVE").asString());
    frm->dbgPadraoTitleClick(QStringLiteral("NRORCAEVENTO"));
    frm->cdsOrcaFesta.first();
    EXPECT_EQ(QStringLiteral("0000000007"),
              frm->cdsOrcaFesta.fieldByName("NRORCAEVENTO").asString());
}

// --- messages ------------------------------------------------------------------------

TEST_F(ScreenTest, TheScreensTableAnswersByKey) {
    // The exact size is fixed here, so adding or removing a message means changing this number
    // too.
    EXPECT_EQ(58, frm->msgPadrao.lines().size());
    EXPECT_EQ(QStringLiteral("Turno"), frm->msgPadrao.Msg(QStringLiteral("TURNO")));
    EXPECT_EQ(QStringLiteral("Quantidade do item deve ser maior que zero."),
              frm->msgPadrao.Msg(QStringLiteral("QTITEM")));
}

// --- search buttons and lookups ---------------------------------------------------------

TEST_F(ScreenTest, LookupCodesArePaddedBeforeTheyAreLookedUp) {
    // Each code is typed short and must be found at its full width: "1" with width 3 becomes
    // "001", and " 1 " with width 2 loses its blanks and becomes "01". The last two cases must not
    // be found: "9", looked up as "009", and a code of blanks only.
    struct {
        std::function<TADOIBQuery&(TfrmLancPadrao&)> query;
        const char* param;
        const char* typed;
        int width;
        bool found;
        // When this is null, only the found result is checked. Otherwise the query must stand on
        // the record found, and this field must hold the stored text.
        const char* field;
        const char* stored;
    } cases[] = {
        {[](auto& f) -> TADOIBQuery& { return *f.header().qryVd_TipoEvento; }, "P_CDTIPOEVENTO",
         "1", 3, true, "CDTIPOEVENTO", "001"},
        {[](auto& f) -> TADOIBQuery& { return *f.header().qryVd_TipoServ; }, "P_CDTPSERVEVEN", "7",
         3, true, "NMTPSERVEVEN", "Coquetel"},
        {[](auto& f) -> TADOIBQuery& { return *f.header().qryVd_PrcBase; }, "P_CDPRECOBASE", "2", 2,
         true, "CDPRECOBASE", "02"},
        {[](auto& f) -> TADOIBQuery& { return *f.header().qryVd_PrcBaseMO; }, "P_CDPRECOBASE",
         " 1 ", 2, true, "DSPRECOBASE", "Tabela padrão"},
        {[](auto& f) -> TADOIBQuery& { return *f.labour().qryVd_Equipe; }, "P_NRTURNO", "2", 2,
         true, "DSTURNO", "Noite"},
        {[](auto& f) -> TADOIBQuery& { return *f.items().qryVdGrTotaProd; }, "P_CDGRTOTAPROD", "2",
         3, true, nullptr, nullptr},
        {[](auto& f) -> TADOIBQuery& { return *f.header().qryVd_Filial; }, "P_CDFILIAL", "1", 4,
         true, "NMFILIAL", "Matriz"},
        {[](auto& f) -> TADOIBQuery& { return *f.header().qryVd_TipoEvento; }, "P_CDTIPOEVENTO",
         "9", 3, false, nullptr, nullptr},
        {[](auto& f) -> TADOIBQuery& { return *f.header().qryVd_TipoEvento; }, "P_CDTIPOEVENTO",
         "  ", 3, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        TADOIBQuery& q = c.query(*frm);
        EXPECT_EQ(c.found,
                  eventos::screen::ScreenPart::lookupCode(q, QString::fromLatin1(c.param),
                                                          QString::fromUtf8(c.typed), c.width))
            << q.name().toStdString() << " '" << c.typed << "'";
        if (c.field) {
            EXPECT_EQ(QString::fromUtf8(c.stored),
                      q.FieldByName(QString::fromLatin1(c.field)).asString())
                << q.name().toStdString();
        }
    }
}

TEST_F(ScreenTest, BranchIsPaddedLookedUpAndShownAsStored) {
    // The field must show the padded code even when the lookup fails: "9" becomes "0009" before
    // the error appears. An empty branch stays empty instead of turning into zeros, and has its
    // own message.
    struct {
        const char* typed;
        const char* shown;
        const char* name;
        const char* error;
    } cases[] = {
        {"1", "0001", "Matriz", nullptr},
        {"2", "0002", "Filial Centro", nullptr},
        {"9", "0009", "", "Filial não cadastrada."},
        {"", "", "", "Filial deve ser informada."},
    };
    for (const auto& c : cases) {
        // New scripted dialogs for each case, so an expectation from one cannot satisfy or disturb
        // the next.
        ui_ = std::make_unique<ScriptedUi>();
        // Removes the name left by the previous case. Without this, "Filial Centro" from the
        // second case could still be there in the third, which expects no name.
        frm->header().edtNmFilial->clear();
        frm->header().medCdFilial->setValue(QString::fromLatin1(c.typed));
        if (c.error) {
            ui().expectError(QString::fromUtf8(c.error));
            // Both failing cases must leave through SilentAbort after the message. The code and
            // name are still checked afterwards, since the screen stays open.
            EXPECT_THROW(frm->header().Vd_Filial(), SilentAbort) << c.typed;
        } else {
            frm->header().Vd_Filial();
        }
        ui().verify();
        EXPECT_EQ(QString::fromLatin1(c.shown), frm->header().medCdFilial->Text()) << c.typed;
        EXPECT_EQ(QString::fromUtf8(c.name), frm->header().edtNmFilial->text()) << c.typed;
    }
}
