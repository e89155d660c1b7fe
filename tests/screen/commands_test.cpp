// The insert and edit commands on every page of a live screen: which record
// set each puts into which state and where the focus lands.
#include "tests/screen/loading_screen_support.h"

#include "platform/widgets/dbgrid.h"

using namespace eventos::testing;
using eventos::dataset::State;
using eventos::screen::TfrmLancPadrao;
using eventos::widgets::TDBGrid;

namespace {

// Each test starts with branch 0001 open and its list fetched, which the commands need in order to
// have a budget to work on.
class CommandsTest : public LiveScreenTest {
  protected:
    void SetUp() override {
        LiveScreenTest::SetUp();
        // A failed ASSERT in the base SetUp() only returns from that function. Without this check
        // the code below would go on with a server or screen that is not ready.
        if (HasFatalFailure())
            return;
        // Budget 1 has an observation, budget 2 none.
        server_->exec(QStringLiteral("INSERT INTO OBSORCAEVENTO (CDFILIAL, NRORCAEVENTO, "
                                     "NRSEQORCAEVE, TXOBSEXTOREV) VALUES ('0001', '0000000001', "
                                     "'00', ?)"),
                      {QStringLiteral("Entrada pelo jardim.").toUtf8()});
        // Opened after the insert, so the observation is already in the database when the screen
        // fetches its data.
        openBranch(QStringLiteral("1"));
    }
};

using Page = std::function<QWidget*(TfrmLancPadrao&)>;
using Set = std::function<DataSet*(TfrmLancPadrao&)>;
using Focus = std::function<QWidget*(TfrmLancPadrao&)>;

} // namespace

// Runs one table of cases on a single screen: go to a budget, show a page, trigger the command,
// then check the states, the page and the focus. The table holds functions and not pointers, so
// each page, record set and widget is looked up on the screen when its case runs.
TEST_F(CommandsTest, InsertAndEditOnEveryPage) {
    const Page listPage = [](auto& f) { return f.tshFolhaDados; };
    const Page headerPage = [](auto& f) { return f.tshFormulario; };
    const Page itensPage = [](auto& f) { return f.items().tshItens; };
    const Page labourPage = [](auto& f) { return f.labour().tshMaoObra; };
    const Page hallsPage = [](auto& f) { return f.halls().tshDadosAdic; };
    const Page obsPage = [](auto& f) { return f.tshObservacao; };
    // For the list and header pages, where no detail set is checked.
    const Set none = [](auto&) -> DataSet* { return nullptr; };
    const Set itens = [](auto& f) { return &f.items().cdsItemOrca; };
    const Set labour = [](auto& f) { return &f.labour().cdsMaoObra; };
    const Set halls = [](auto& f) { return &f.halls().cdsSalao; };
    const Set obs = [](auto& f) { return &f.cdsObsExt; };
    const Focus tpEvento = [](auto& f) { return f.header().dbeTpEvento; };
    const Focus itemGrid = [](auto& f) { return f.items().dbgItensOrca; };
    const Focus labourGrid = [](auto& f) { return f.labour().dbgMaoObra; };
    const Focus hallGrid = [](auto& f) { return f.halls().dbgSalao; };
    const Focus memo = [](auto& f) { return f.memObsExt; };
    struct {
        const char* name;
        const char* budget;
        Page page;
        bool insert; // the insert command, else the edit command
        // The state expected of the budget list itself. On a detail page even the insert command
        // expects Edit here, because the new row belongs to a budget that already exists.
        State header;
        Set detail;
        // Not looked at when detail returns null; the Browse in those rows is only a filler.
        State detailState;
        // Differs from the starting page in the first two cases only: a command given on the list
        // leads to the header page.
        Page shown; // the page on show afterwards
        // Null where the focus is not checked, as for the edit command on Dados Adicionais.
        Focus focus;
        const char* column; // the grid's selected column, when the focus is in a grid
    } cases[] = {
        {"insert on the list", "0000000001", listPage, true, State::Insert, none, State::Browse,
         headerPage, tpEvento, ""},
        {"edit on the list", "0000000001", listPage, false, State::Edit, none, State::Browse,
         headerPage, tpEvento, ""},
        {"insert on the header", "0000000001", headerPage, true, State::Insert, none, State::Browse,
         headerPage, tpEvento, ""},
        {"edit on the header", "0000000001", headerPage, false, State::Edit, none, State::Browse,
         headerPage, tpEvento, ""},
        {"insert on Itens", "0000000001", itensPage, true, State::Edit, itens, State::Insert,
         itensPage, itemGrid, "CDARVPROD"},
        {"edit on Itens", "0000000001", itensPage, false, State::Edit, itens, State::Edit,
         itensPage, itemGrid, "CDARVPROD"},
        {"insert on Mão de Obra", "0000000001", labourPage, true, State::Edit, labour,
         State::Insert, labourPage, labourGrid, "NRTURNO"},
        {"edit on Mão de Obra", "0000000001", labourPage, false, State::Edit, labour, State::Browse,
         labourPage, labourGrid, "NRTURNO"},
        {"insert on Dados Adicionais", "0000000001", hallsPage, true, State::Edit, halls,
         State::Insert, hallsPage, hallGrid, "CDSALAOEVEN"},
        {"edit on Dados Adicionais", "0000000001", hallsPage, false, State::Edit, halls,
         State::Browse, hallsPage, nullptr, ""},
        // One observation per budget: insert edits the one there is.
        {"insert on Observação with one", "0000000001", obsPage, true, State::Edit, obs,
         State::Edit, obsPage, memo, ""},
        {"edit on Observação with one", "0000000001", obsPage, false, State::Edit, obs, State::Edit,
         obsPage, memo, ""},
        {"insert on Observação without", "0000000002", obsPage, true, State::Edit, obs,
         State::Insert, obsPage, memo, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every later check depends on the right budget: 0000000001 has an observation and
        // 0000000002 has none, which decides between Edit and Insert on the Observação page.
        ASSERT_TRUE(list().locate(QStringLiteral("NRORCAEVENTO"), {QString::fromLatin1(c.budget)}));
        showPage(c.page(*frm));
        // Stops here if the page did not come up, as the same command acts on a different record
        // set on another page.
        ASSERT_EQ(c.page(*frm), frm->activePage());
        QAction* command = c.insert ? frm->sbtIncluir : frm->sbtAlterar;
        // Triggering a disabled action does nothing, so without this check the failure would show
        // up as a wrong state further down.
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        // Lets events still in the queue, such as focus changes, arrive before the result is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(c.header, list().state());
        if (DataSet* detail = c.detail(*frm)) {
            EXPECT_EQ(c.detailState, detail->state());
        }
        EXPECT_EQ(c.shown(*frm), frm->activePage());
        if (c.focus) {
            QWidget* expected = c.focus(*frm);
            QWidget* got = QApplication::focusWidget();
            // The focus may sit in a child of the expected widget, such as a cell editor inside a
            // grid, so a descendant is accepted too.
            EXPECT_TRUE(got == expected || expected->isAncestorOf(got))
                << (got ? got->objectName().toStdString() : std::string("nothing"));
        }
        // The column is filled in only for cases whose focus is a grid, so the cast below finds a
        // TDBGrid; a new case must keep to this.
        if (*c.column) {
            EXPECT_EQ(QString::fromLatin1(c.column),
                      qobject_cast<TDBGrid*>(c.focus(*frm))->selectedField());
        }
        EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();

        // Back to browsing, as the cancel command leaves it.
        for (DataSet* s : frm->sets().all())
            if (s->active() && s->isEditing())
                s->cancel();
        // A second pass, after the loop above has ended the edits in progress in every set: it
        // drops changes the sets still count, so that the next case does not start with rows left
        // by this one.
        for (DataSet* s : frm->sets().all())
            if (s->active() && s->changeCount() > 0)
                s->cancelUpdates();
        showPage(frm->tshFolhaDados);
        // Fatal on purpose: the cases share one screen, and one that starts from a list still
        // being edited would fail for the wrong reason.
        ASSERT_EQ(State::Browse, list().state());
    }
}
