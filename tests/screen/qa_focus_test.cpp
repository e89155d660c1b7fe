// The screen as the host shows it, a child window of the main window's MDI
// area, with the branch still empty: clicks on the window's own frame (its
// title bar, a toolbar button, the grey area around it) do not leave the
// branch edit, so its check stays quiet, the user keeps typing there and the
// close button closes. Leaving for another control still checks.
#include "tests/screen/loading_screen_support.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include "platform/widgets/app.h"

using namespace eventos::testing;
using eventos::screen::unit;
using eventos::widgets::TDBGrid;

namespace {

// Builds a seeded server, a scripted set of dialog answers and a main window with an MDI area,
// then opens the screen through IniProc, so each test starts on a freshly opened form. Tests drive
// it with real key and mouse events, and queue the expected messages and answers on ui_ before the
// action that raises them; TearDown verifies that script.
class MdiScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        // The state behind unit() does not belong to the fixture, so it is reset both here and at
        // the end of TearDown to keep one test from leaking into the next.
        eventos::screen::resetUnitState();
        server_ = std::make_unique<LiveServer>();
        storeStandardBudgets(*server_);
        server_->connectClient();
        ui_ = std::make_unique<ScriptedUi>();
        window_ = std::make_unique<QMainWindow>();
        // The window owns the area, so area_ is a plain pointer that is valid only until window_
        // is reset.
        area_ = new QMdiArea(window_.get());
        window_->setCentralWidget(area_);
        window_->resize(1100, 700);
        // Must come before IniProc: the screen is expected inside this window's MDI area, and the
        // cast of its parent to QMdiSubWindow below depends on that.
        eventos::widgets::setMainWindow(window_.get());
        window_->show();
        activate();
        // The menu entry: the module's entry point.
        eventos::screen::IniProc();
        frm = unit().frmLancPadrao;
        ASSERT_NE(nullptr, frm.data());
        sub = qobject_cast<QMdiSubWindow*>(frm->parentWidget());
        ASSERT_NE(nullptr, sub.data());
        activate();
    }
    void TearDown() override {
        // frm is a QPointer, so it is null here if the test already closed the screen and its
        // deletion was delivered. The form goes first, while the main window and the server still
        // exist.
        if (frm)
            frm->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Cleared before the window is destroyed so that the registered main window never dangles.
        eventos::widgets::setMainWindow(nullptr);
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (ui_)
            ui_->verify();
        ui_.reset();
        server_.reset();
        eventos::screen::resetUnitState();
    }
    // QApplication::focusWidget() reports a widget only while the application has an active
    // window, so this is called again after steps that may have moved the activation, such as a
    // dialog.
    void activate() {
        QApplication::setActiveWindow(window_.get());
        window_->activateWindow();
        QCoreApplication::processEvents();
    }
    // Branch 0001 typed as "1", Tab, the filter confirmed: the list of the branch.
    void typeBranchAndConfirmTheFilter() {
        frm->header().medCdFilial->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClicks(frm->header().medCdFilial, QStringLiteral("1"));
        // The answer has to be in place before Tab is pressed, since leaving the branch edit is
        // what brings up the filter.
        answerFilter(/*confirm=*/true);
        QTest::keyClick(frm->header().medCdFilial, Qt::Key_Tab);
        activate();
    }
    // Returns the button the toolbar made for the action. Clicking it sends real mouse events,
    // with their effect on the focus, which trigger() on the action would skip. The result is null
    // if the action has no QToolButton.
    QToolButton* toolButton(QAction* action) {
        return qobject_cast<QToolButton*>(frm->tlbPadrao->widgetForAction(action));
    }

    std::unique_ptr<LiveServer> server_;
    std::unique_ptr<ScriptedUi> ui_;
    std::unique_ptr<QMainWindow> window_;
    QMdiArea* area_ = nullptr;
    QPointer<eventos::screen::TfrmLancPadrao> frm;
    QPointer<QMdiSubWindow> sub;
};

TEST_F(MdiScreenTest, OpeningFromTheMenuShowsNoMessageAndLeavesTheFocusInTheBranch) {
    EXPECT_TRUE(ui_->shown().isEmpty());
    EXPECT_EQ(frm->header().medCdFilial, QApplication::focusWidget());
    // Opening again (the menu entry a second time) shows the same screen, quietly.
    eventos::screen::IniProc();
    QCoreApplication::processEvents();
    // The same pointer shows that the second call reused the form instead of creating another.
    EXPECT_EQ(frm.data(), unit().frmLancPadrao.data());
    EXPECT_TRUE(ui_->shown().isEmpty());
    EXPECT_EQ(frm->header().medCdFilial, QApplication::focusWidget());
}

TEST_F(MdiScreenTest, ClicksOnTheWindowFrameKeepTheFocusInTheEmptyBranchQuietly) {
    struct {
        const char* where;
        std::function<void()> click;
    } cases[] = {
        {"title bar",
         [&] { QTest::mouseClick(sub, Qt::LeftButton, {}, QPoint(sub->width() / 2, 8)); }},
        {"disabled toolbar button",
         [&] { QTest::mouseClick(toolButton(frm->sbtIncluir), Qt::LeftButton); }},
        {"grey area of the main window",
         [&] {
             // The event is addressed to the viewport itself, 5 pixels inside its bottom right
             // corner, so a child window lying over that spot does not take it.
             QTest::mouseClick(
                 area_->viewport(), Qt::LeftButton, {},
                 QPoint(area_->viewport()->width() - 5, area_->viewport()->height() - 5));
         }},
    };
    for (const auto& c : cases) {
        frm->header().medCdFilial->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Typing and erasing a digit leaves the edit empty but touched, a stricter start than an
        // edit nobody has typed in.
        QTest::keyClicks(frm->header().medCdFilial, QStringLiteral("1"));
        QTest::keyClick(frm->header().medCdFilial, Qt::Key_Backspace);
        // Messages are compared with the count just before the click, so each case is judged on
        // its own.
        const auto before = ui_->shown().size();
        c.click();
        QCoreApplication::processEvents();
        EXPECT_EQ(before, ui_->shown().size()) << c.where;
        EXPECT_EQ(frm->header().medCdFilial, QApplication::focusWidget()) << c.where;
        // Typing goes on in the edit.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
        EXPECT_EQ(QStringLiteral("2"), frm->header().medCdFilial->Text().trimmed()) << c.where;
        // Empties the edit again, so the next case also starts from an empty branch.
        QTest::keyClick(frm->header().medCdFilial, Qt::Key_Backspace);
        EXPECT_TRUE(unit().boFiltro) << c.where;
    }
}

TEST_F(MdiScreenTest, TheCloseButtonClosesTheScreenWithAnEmptyBranch) {
    ASSERT_EQ(frm->header().medCdFilial, QApplication::focusWidget());
    QTest::mouseClick(toolButton(frm->sbtFechar), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui_->shown().isEmpty());
    // The QPointer turning null proves that the form was destroyed and not merely hidden.
    EXPECT_TRUE(frm.isNull());
    EXPECT_FALSE(unit().boStCriado);
    // The menu opens a fresh screen, again without a message.
    eventos::screen::IniProc();
    activate();
    // The old pointer was cleared with the first form, so it is fetched again; TearDown closes the
    // new screen through it.
    frm = unit().frmLancPadrao;
    ASSERT_NE(nullptr, frm.data());
    EXPECT_TRUE(ui_->shown().isEmpty());
    EXPECT_EQ(frm->header().medCdFilial, QApplication::focusWidget());
}

TEST_F(MdiScreenTest, LeavingTheEmptyBranchForAnotherControlStillSaysSo) {
    ui_->expectError("Filial deve ser informada.");
    frm->header().medCdFilial->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClick(frm->header().medCdFilial, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // The refused Tab puts the focus back in the branch, and the list has not been opened.
    EXPECT_EQ(frm->header().medCdFilial, QApplication::focusWidget());
    EXPECT_FALSE(frm->cdsOrcaFesta.active());
}

TEST_F(MdiScreenTest, AfterAnEditCancelledFromTheToolbarEnteringTheBranchStillClosesTheList) {
    typeBranchAndConfirmTheFilter();
    ASSERT_TRUE(frm->cdsOrcaFesta.active());
    ASSERT_EQ(4, frm->cdsOrcaFesta.recordCount());
    // Tab index 1 is the form page, as the assertion after the click confirms.
    QTest::mouseClick(frm->pgcPadrao->tabBar(), Qt::LeftButton, {},
                      frm->pgcPadrao->tabBar()->tabRect(1).center());
    ASSERT_EQ(frm->tshFormulario, frm->pgcPadrao->currentWidget());
    QTest::mouseClick(toolButton(frm->sbtAlterar), Qt::LeftButton);
    ASSERT_EQ(eventos::dataset::State::Edit, frm->cdsOrcaFesta.state());
    // Queued ahead of the click because the question is answered while the click is still being
    // handled.
    ui_->expectQuestion("Deseja cancelar as alterações?", eventos::client::mrYes);
    QTest::mouseClick(toolButton(frm->sbtCancelar), Qt::LeftButton);
    activate();
    ASSERT_EQ(eventos::dataset::State::Browse, frm->cdsOrcaFesta.state());
    // The user clicks into the branch to choose another one.
    QTest::mouseClick(frm->header().medCdFilial, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(frm->header().medCdFilial, QApplication::focusWidget());
    // Entering the branch closes the list even after a cancelled edit, and the list page becomes
    // the current one.
    EXPECT_FALSE(frm->cdsOrcaFesta.active());
    EXPECT_EQ(frm->tshFolhaDados, frm->pgcPadrao->currentWidget());
    EXPECT_TRUE(unit().boFiltro);
}

TEST_F(MdiScreenTest, AfterTheFilterIsConfirmedTheListHasTheFocusAndDownMovesInIt) {
    typeBranchAndConfirmTheFilter();
    ASSERT_EQ(4, frm->cdsOrcaFesta.recordCount());
    EXPECT_EQ(frm->dbgPadrao, QApplication::focusWidget());
    // Record numbers start at 0, so one Down from the first budget gives 1.
    ASSERT_EQ(0, frm->cdsOrcaFesta.recNo());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(1, frm->cdsOrcaFesta.recNo());
}

TEST_F(MdiScreenTest, ANewScreenTakesTheWorkAreaAndItsGridsGrowWithIt) {
    const QSize room = area_->viewport()->size();
    EXPECT_EQ(room, sub->size());
    const int listWidth = frm->dbgPadrao->width();
    window_->resize(1400, 900);
    QCoreApplication::processEvents();
    // A sub window that is not maximized keeps its size when the area grows, so the test resizes
    // it by hand.
    sub->resize(area_->viewport()->size());
    QCoreApplication::processEvents();
    // The window grew from 1100 to 1400, which is 300 pixels; asking for more than 200 leaves room
    // for margins and frames while still proving that the grid took most of the gain.
    EXPECT_GT(frm->dbgPadrao->width(), listWidth + 200);
}

// Inside the host's MDI area Ctrl+Tab belongs to the area; the pages are still
// reached from the keyboard, each with the focus on a control of its own.
TEST_F(MdiScreenTest, CtrlPageDownAndCtrlTabWalkThePagesWithTheFocusOnEach) {
    typeBranchAndConfirmTheFilter();
    ASSERT_EQ(frm->dbgPadrao, QApplication::focusWidget());
    // Both shortcut families are mixed in one walk: six steps forward, the last wrapping from
    // tshObservacao to the list, then three back to tshMaoObra. Ctrl+Shift+Tab is sent as
    // Key_Backtab, the key Qt reports for Shift+Tab.
    struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* page;
    } steps[] = {
        {Qt::Key_PageDown, Qt::ControlModifier, "tshFormulario"},
        {Qt::Key_Tab, Qt::ControlModifier, "tshItens"},
        {Qt::Key_PageDown, Qt::ControlModifier, "tshMaoObra"},
        {Qt::Key_Tab, Qt::ControlModifier, "tshDadosAdic"},
        {Qt::Key_PageDown, Qt::ControlModifier, "tshObservacao"},
        {Qt::Key_PageDown, Qt::ControlModifier, "tshFolhaDados"}, // round to the list
        {Qt::Key_PageUp, Qt::ControlModifier, "tshObservacao"},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "tshDadosAdic"},
        {Qt::Key_PageUp, Qt::ControlModifier, "tshMaoObra"},
    };
    for (const auto& step : steps) {
        // Each key goes to whatever the previous step left focused, so a page that loses the focus
        // also stops the walk.
        QWidget* from = QApplication::focusWidget();
        ASSERT_NE(nullptr, from) << step.page;
        QTest::keyClick(from, step.key, step.modifiers);
        QCoreApplication::processEvents();
        QWidget* page = frm->pgcPadrao->currentWidget();
        EXPECT_EQ(QString::fromLatin1(step.page), page->objectName());
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && page->isAncestorOf(focus))
            << step.page << " focus " << (focus ? focus->objectName().toStdString() : "none");
    }
    EXPECT_TRUE(ui_->shown().isEmpty());
    // Still browsing: walking through the pages did not put the budget into editing.
    EXPECT_EQ(eventos::dataset::State::Browse, frm->cdsOrcaFesta.state());
}

// A general cancel given from the keyboard on the Itens page brings the list
// back with the keyboard still in it: Down moves through the budgets.
TEST_F(MdiScreenTest, AGeneralCancelFromTheItensPageLeavesTheFocusInTheList) {
    typeBranchAndConfirmTheFilter();
    ASSERT_EQ(frm->dbgPadrao, QApplication::focusWidget());
    frm->SetActivePage(frm->items().tshItens);
    QCoreApplication::processEvents();
    auto* grid = frm->items().dbgItensOrca;
    grid->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // With at least one line present, the grid has a row to stand on when Escape is pressed.
    ASSERT_FALSE(frm->items().cdsItemOrca.isEmpty());
    // The budget goes into editing through a change of its header.
    frm->cdsOrcaFesta.edit();
    ASSERT_EQ(eventos::dataset::State::Edit, frm->cdsOrcaFesta.state());
    ui_->expectQuestion("Deseja cancelar as alterações?", eventos::client::mrYes);
    QTest::keyClick(grid, Qt::Key_Escape);
    activate();
    ASSERT_EQ(frm->tshFolhaDados, frm->pgcPadrao->currentWidget());
    EXPECT_EQ(eventos::dataset::State::Browse, frm->cdsOrcaFesta.state());
    EXPECT_EQ(frm->dbgPadrao, QApplication::focusWidget())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "none");
    const int row = frm->cdsOrcaFesta.recNo();
    // Moves away from whichever end the cursor is at: row 0 goes Down to 1, row 3 goes Up to 2, so
    // the record must change if the list has the keyboard. Without a focused widget the key goes
    // to the form, which avoids a null pointer.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frm.data(),
                    row > 0 ? Qt::Key_Up : Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_NE(row, frm->cdsOrcaFesta.recNo());
}

TEST_F(MdiScreenTest, AtTheFirstStartSizeTheItemGridShowsEveryColumnWithoutScrolling) {
    window_->resize(1280, 800);
    QCoreApplication::processEvents();
    sub->resize(area_->viewport()->size());
    typeBranchAndConfirmTheFilter();
    ASSERT_TRUE(frm->cdsOrcaFesta.active());
    frm->SetActivePage(frm->items().tshItens);
    QCoreApplication::processEvents();
    TDBGrid* grid = frm->items().dbgItensOrca;
    ASSERT_GT(grid->model()->rowCount(), 0);
    // A scroll bar maximum of 0 means that the columns fit in the visible width.
    EXPECT_EQ(0, grid->horizontalScrollBar()->maximum());
    // The name column gives way; no title or unit is cut to nothing.
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        // A hidden column reports a width of 0 and would fail the check below.
        if (grid->isColumnHidden(c))
            continue;
        // One pixel of tolerance: a title that needs 60 passes at 59 and fails at 58.
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c) - 1)
            << grid->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    }
}

} // namespace
