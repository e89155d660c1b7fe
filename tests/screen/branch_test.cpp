// The branch panel of a live screen: padding and upper case, the checks that
// keep the focus in the edit, leaving the panel asks for the filter, and a
// cancelled filter keeps the user in the panel.
#include "tests/screen/loading_screen_support.h"

using namespace eventos::testing;
using eventos::dataset::State;
using eventos::screen::unit;

namespace {
class BranchTest : public LiveScreenTest {};
} // namespace

TEST_F(BranchTest, TheTypedCodeIsPaddedAndUpperCasedBeforeItIsLookedUp) {
    struct {
        const char* typed;
        const char* code;
        const char* name;
        int budgets;
    } cases[] = {{"1", "0001", "Matriz", 4},
                 {"2", "0002", "Filial Centro", 1},
                 {"ab", "00AB", "Filial Praia", 0},
                 {"00ab", "00AB", "Filial Praia", 0},
                 {"0001", "0001", "Matriz", 4}};
    for (const auto& c : cases) {
        typeBranch(QString::fromLatin1(c.typed));
        EXPECT_TRUE(frm->header().edtNmFilial->text().isEmpty())
            << c.typed; // typing clears the name
        answerFilter(/*confirm=*/true);
        moveFocusTo(frm->dbgPadrao);
        activate();
        EXPECT_EQ(QString::fromLatin1(c.code), frm->header().medCdFilial->Text()) << c.typed;
        EXPECT_EQ(QString::fromLatin1(c.name), frm->header().edtNmFilial->text()) << c.typed;
        EXPECT_EQ(QString::fromLatin1(c.code), unit().stFilial) << c.typed;
        EXPECT_EQ(QString::fromLatin1(c.code), unit().Filtro.Filial) << c.typed;
        EXPECT_EQ(c.budgets, list().recordCount()) << c.typed;
    }
}

TEST_F(BranchTest, ALowerCaseLetterIsShownInUpperCase) {
    typeBranch(QStringLiteral("a"));
    EXPECT_EQ(QStringLiteral("A"), frm->header().medCdFilial->Text().trimmed());
}

TEST_F(BranchTest, AnEmptyOrUnknownBranchKeepsTheFocusInTheEdit) {
    struct {
        const char* typed;
        const char* error;
    } cases[] = {{"", "Filial deve ser informada."},
                 {"9", "Filial não cadastrada."},
                 {"zz", "Filial não cadastrada."}};
    for (const auto& c : cases) {
        typeBranch(QString::fromLatin1(c.typed));
        if (!*c.typed)
            QTest::keyClick(frm->header().medCdFilial, Qt::Key_Delete);
        ui().expectError(c.error);
        moveFocusTo(frm->dbgPadrao);
        EXPECT_EQ(frm->header().medCdFilial, QApplication::focusWidget()) << c.typed;
        // No filter was asked and nothing fetched.
        EXPECT_FALSE(list().active()) << c.typed;
        EXPECT_TRUE(unit().boFiltro) << c.typed;
    }
}

TEST_F(BranchTest, ACancelledFilterKeepsTheUserInThePanelWithTheListOfTheNewBranch) {
    typeBranch(QStringLiteral("1"));
    answerFilter(/*confirm=*/false);
    moveFocusTo(frm->dbgPadrao);
    activate();
    EXPECT_EQ(frm->header().medCdFilial, QApplication::focusWidget());
    EXPECT_TRUE(frm->header().panFilial->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(unit().boFiltro);
    // The filter command fetched the list anyway, for the branch left.
    EXPECT_EQ(QStringLiteral("0001"), unit().stFilial);
    EXPECT_EQ(4, list().recordCount());
    // Leaving again asks again; a confirmation lets the user out.
    answerFilter(/*confirm=*/true);
    moveFocusTo(frm->dbgPadrao);
    activate();
    EXPECT_EQ(frm->dbgPadrao, QApplication::focusWidget());
    EXPECT_FALSE(unit().boFiltro);
}

TEST_F(BranchTest, LeavingThePanelTwiceAsksForTheFilterEachTime) {
    openBranch(QStringLiteral("1"));
    EXPECT_FALSE(unit().boFiltro);
    openBranch(QStringLiteral("2"));
    EXPECT_FALSE(unit().boFiltro);
    EXPECT_EQ(QStringLiteral("0002"), unit().stFilial);
    EXPECT_EQ(1, list().recordCount());
    EXPECT_TRUE(ui().allConsumed());
}

TEST_F(BranchTest, EnteringTheBranchClosesTheListAndLocksTheDetailPages) {
    openBranch(QStringLiteral("1"));
    showPage(frm->tshFormulario);
    list().edit();
    ASSERT_EQ(State::Edit, list().state());
    // The edit goes with the list, once the user agrees.
    ui().expectQuestion("Deseja cancelar as alterações?", eventos::client::mrYes);
    frm->header().medCdFilial->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list().active());
    EXPECT_EQ(frm->tshFolhaDados, frm->activePage());
    EXPECT_EQ(frm->header().medCdFilial, QApplication::focusWidget());
    // The halls too: with no budget there is nothing for a hall to belong to.
    for (QWidget* p : {frm->items().tshItens, frm->labour().tshMaoObra, frm->halls().tshDadosAdic,
                       frm->tshObservacao, frm->tshFormulario})
        EXPECT_FALSE(frm->isPageEnabled(p)) << p->objectName().toStdString();
    EXPECT_TRUE(unit().boFiltro);
    EXPECT_FALSE(frm->sbtAlterar->isEnabled());
}

// The panel is left before the control clicked into reacts: the list asks for
// the filter once, with the new branch.
TEST_F(BranchTest, ClickingStraightIntoTheListFetchesTheNewBranch) {
    openBranch(QStringLiteral("1"));
    typeBranch(QStringLiteral("2"));
    answerFilter(/*confirm=*/true);
    frm->dbgPadrao->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    activate();
    EXPECT_EQ(QStringLiteral("0002"), unit().Filtro.Filial);
    EXPECT_EQ(1, list().recordCount());
    EXPECT_EQ(QStringLiteral("Centro"), current("DSTITUORCEVE"));
    EXPECT_TRUE(ui().allConsumed());
}

TEST_F(BranchTest, ThePickedBranchFillsCodeAndName) {
    frm->header().medCdFilial->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ui().expectPick([](DataSet& s) { return s.fieldByName("CDFILIAL").asString() == "0002"; });
    frm->header().btnPesqFilial->click();
    EXPECT_EQ(QStringLiteral("0002"), frm->header().medCdFilial->Text());
    EXPECT_EQ(QStringLiteral("Filial Centro"), frm->header().edtNmFilial->text());
}
