// The base forms: command enabling and menu mirrors of TfrmPadrao, the order
// in which a screen's overrides run, and the named options of TfrmFiltroPadrao.
#include "platform/client/abort.h"
#include "platform/client/scripted_ui.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/frmfiltropadrao.h"
#include "platform/widgets/frmpadrao.h"
#include "widgets_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace eventos::widgets;
using namespace eventos::widgets::testing;
using eventos::client::mrNo;
using eventos::client::mrYes;
using eventos::client::ScriptedUi;
using eventos::client::TextMatch;
using eventos::dataset::DataSet;
using eventos::dataset::State;

namespace {

// A screen derived the way the real ones are: each override runs the base first.
class Screen : public TfrmPadrao {
  public:
    // Only builds the widgets; FormCreate sets their first states. A virtual call made while the
    // base constructor runs cannot reach this class, so the override runs only once sbtFiltro
    // exists.
    Screen() : TfrmPadrao("TST00100") {
        auto* layout = new QVBoxLayout(tshFormulario);
        edtNome = new QLineEdit(tshFormulario);
        layout->addWidget(edtNome);
        sbtFiltro = addToolButton("sbtFiltro", "Filtrar", "Filtrar", false);
        // The entry is tied to sbtFiltro, so habilitaBotoes has to set only the button.
        mnuFiltrar = addMenuEntry("&Filtrar", QKeySequence(Qt::CTRL | Qt::Key_L), sbtFiltro,
                                  /*separatorBefore=*/true);
    }
    void FormCreate() override {
        TfrmPadrao::FormCreate();
        calls << "FormCreate";
        mnuImprimir->setEnabled(false);
        mnuAjuda->setEnabled(false);
        habilitaBotoes();
    }
    // The base must run before sbtConfirmar is read: the recorded on or off is what tells a test
    // which of the two came first.
    void dtsPadraoStateChange() override {
        TfrmPadrao::dtsPadraoStateChange();
        calls << QStringLiteral("state:%1").arg(sbtConfirmar->isEnabled() ? "on" : "off");
        habilitaBotoes();
    }
    void habilitaBotoes() {
        // A screen without a set counts as not editing, so the filter is available there. An
        // insert turns it off just as an edit does.
        sbtFiltro->setEnabled(!dtsPadrao->dataSet() || !dtsPadrao->dataSet()->isEditing());
    }
    void FormClose() override {
        calls << "FormClose";
        TfrmPadrao::FormClose();
    }
    QLineEdit* edtNome;
    QAction* sbtFiltro;
    QAction* mnuFiltrar;
    QStringList calls;
};

// Gives each test a fresh set of five records, standing on Casamento, in a screen that is shown
// and active so that focus and keys reach it.
class BaseForm : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        set = makeTypes();
        screen = new Screen;
        // Closing must not delete the screen: a test looks at it after close(), and TearDown
        // deletes it, which would then be a second time.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->dtsPadrao->setDataSet(set.get());
        showActive(screen);
    }
    // Runs before the fixture's members are destroyed, so the screen goes while the set its
    // dtsPadrao points to still exists.
    void TearDown() override { delete screen; }
    std::unique_ptr<DataSet> set;
    Screen* screen = nullptr;
};

} // namespace

// The steps run on one set, each from the state the last one left. The first does nothing and so
// checks the buttons as SetUp leaves them.
TEST_F(BaseForm, ConfirmAndCancelAreEnabledOnlyWhileTheSetIsEdited) {
    struct {
        std::function<void(DataSet&)> act;
        bool enabled;
    } steps[] = {
        {[](DataSet&) {}, false},
        {[](DataSet& s) { s.edit(); }, true},
        {[](DataSet& s) { s.cancel(); }, false},
        {[](DataSet& s) { s.append(); }, true},
        {[](DataSet& s) { s.cancel(); }, false},
    };
    int i = 0;
    for (const auto& step : steps) {
        step.act(*set);
        EXPECT_EQ(step.enabled, screen->sbtConfirmar->isEnabled()) << i;
        EXPECT_EQ(step.enabled, screen->sbtCancelar->isEnabled()) << i;
        EXPECT_EQ(step.enabled, screen->mnuConfirmar->isEnabled()) << i;
        EXPECT_EQ(step.enabled, screen->mnuCancelar->isEnabled()) << i;
        // The filter goes the opposite way: habilitaBotoes turns its button off during an edit and
        // the entry follows.
        EXPECT_EQ(!step.enabled, screen->mnuFiltrar->isEnabled()) << i;
        ++i;
    }
}

// Two checks on the tab widget: which region a page change repaints, and whether its own drawing
// equals a plain QTabWidget's pixel for pixel.
TEST_F(BaseForm, APageChangeRepaintsThePageAndThePagesFrameLooksAsQtDrawsIt) {
    QTabWidget* pages = screen->pgcPadrao;
    QRegion painted;
    // Adds up the regions of the paint events it sees. Returning false lets each event go on to
    // the widget, so watching does not change the painting.
    struct Spy : QObject {
        QRegion* region;
        explicit Spy(QRegion* r) : region(r) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                *region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } spy(&painted);
    pages->installEventFilter(&spy);
    QApplication::processEvents();
    // Forgets what the events pending from SetUp painted, so that only the page change counts.
    painted = QRegion();
    pages->setCurrentWidget(screen->tshFormulario);
    QApplication::processEvents();
    pages->removeEventFilter(&spy);
    EXPECT_FALSE(painted.isEmpty());
    // The frame's corner at the bottom left changed in nothing.
    EXPECT_FALSE(painted.contains(QPoint(0, pages->height() - 1)));

    // Drawn over a region of many rectangles, as a page with controls on it is.
    QTabWidget plain(screen);
    // The copy gets the same parent, tabs, geometry and current page, so a difference between the
    // images comes from the drawing. As a local it is destroyed before TearDown deletes its
    // parent.
    for (int i = 0; i < pages->count(); ++i)
        plain.addTab(new QWidget, pages->tabText(i));
    plain.setGeometry(pages->geometry());
    plain.setCurrentIndex(pages->currentIndex());
    plain.show();
    QApplication::processEvents();
    const QRect all = pages->rect();
    QRegion region(all);
    // Cuts out a band 30 pixels high every 60, leaving 5 at each side. With a height of 200 the
    // bands start at 40, 100 and 160, and what is left is many rectangles.
    for (int y = 40; y + 30 < all.height(); y += 60)
        region -= QRect(5, y, all.width() - 10, 30);
    auto drawn = [&](QWidget* w) {
        QImage image(all.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        // Without DrawChildren only the tab widget itself is drawn, not its tab bar or pages. What
        // it leaves unpainted stays magenta, so a gap in one image alone makes the comparison
        // fail.
        w->render(&image, QPoint(), region, QWidget::DrawWindowBackground);
        return image;
    };
    EXPECT_TRUE(drawn(pages) == drawn(&plain));
}

TEST_F(BaseForm, MenuEntriesMirrorTheirButtons) {
    std::pair<QAction*, QAction*> pairs[] = {
        {screen->sbtIncluir, screen->mnuIncluir},     {screen->sbtAlterar, screen->mnuAlterar},
        {screen->sbtExcluir, screen->mnuExcluir},     {screen->sbtConfirmar, screen->mnuConfirmar},
        {screen->sbtCancelar, screen->mnuCancelar},   {screen->sbtProcurar, screen->mnuProcurar},
        {screen->sbtVerificar, screen->mnuVerificar}, {screen->sbtFiltro, screen->mnuFiltrar},
    };
    // Each button goes off and then on, so an entry stuck in either state fails.
    for (auto [button, entry] : pairs) {
        button->setEnabled(false);
        EXPECT_FALSE(entry->isEnabled()) << button->objectName().toStdString();
        button->setEnabled(true);
        EXPECT_TRUE(entry->isEnabled()) << button->objectName().toStdString();
    }
    EXPECT_EQ("&Manutenção", screen->mnuManutencao->title());
    EXPECT_TRUE(screen->mnuManutencao->actions().contains(screen->mnuFiltrar));
    // The screen's button stands between refresh and print.
    const auto actions = screen->tlbPadrao->actions();
    EXPECT_LT(actions.indexOf(screen->sbtVerificar), actions.indexOf(screen->sbtFiltro));
    EXPECT_LT(actions.indexOf(screen->sbtFiltro), actions.indexOf(screen->sbtImprimir));
    // The two entries the screen disabled at creation stay so.
    EXPECT_FALSE(screen->mnuImprimir->isEnabled());
    EXPECT_FALSE(screen->mnuAjuda->isEnabled());
    // Mirroring does not run backwards: the entry is off, yet its button stays on.
    EXPECT_TRUE(screen->sbtImprimir->isEnabled());
}

TEST_F(BaseForm, TheBaseRunsBeforeTheScreensOverrides) {
    // value(0) gives an empty string when nothing was recorded, so a missing call fails the check
    // instead of reading outside the list.
    EXPECT_EQ("FormCreate", screen->calls.value(0).toStdString());
    screen->calls.clear();
    set->edit();
    // Compares the whole list: one edit() must give exactly one state change, with Confirmar
    // already on when the override looked.
    EXPECT_EQ(QStringList{"state:on"}, screen->calls);
    EXPECT_EQ("Consulta", screen->pgcPadrao->tabText(0));
    EXPECT_EQ("Formulário", screen->pgcPadrao->tabText(1));
}

TEST_F(BaseForm, InsertShowsTheFormPageAndCancelAsksFirst) {
    ScriptedUi ui;
    ui.expectQuestion("Deseja cancelar as alterações?", mrNo)
        .expectQuestion("Deseja cancelar as alterações?", mrYes);
    screen->sbtIncluir->trigger();
    EXPECT_EQ(State::Insert, set->state());
    EXPECT_EQ(screen->tshFormulario, screen->activePage());
    EXPECT_TRUE(screen->edtNome->hasFocus());
    // Answered No, so the new record stays open; the second press gets the Yes and goes back to
    // Browse.
    screen->sbtCancelar->trigger();
    EXPECT_EQ(State::Insert, set->state());
    screen->sbtCancelar->trigger();
    EXPECT_EQ(State::Browse, set->state());
    ui.verify();
}

TEST_F(BaseForm, DeleteAsksAndOnlyYesDeletes) {
    ScriptedUi ui;
    ui.expectQuestion("Confirma a exclusão do registro?", mrNo)
        .expectQuestion("Confirma a exclusão do registro?", mrYes);
    screen->sbtExcluir->trigger();
    // The No leaves all five records; the Yes that follows leaves four.
    EXPECT_EQ(5, set->recordCount());
    screen->sbtExcluir->trigger();
    EXPECT_EQ(4, set->recordCount());
    ui.verify();
}

TEST_F(BaseForm, TheNavigatorPanelShowsTheChosenFieldOfTheCurrentRecord) {
    EXPECT_TRUE(screen->lblNavegador->text().isEmpty()); // no field chosen yet
    screen->setNavigatorField("NOME");
    struct {
        std::function<void(DataSet&)> act;
        const char* shown;
    } steps[] = {
        {[](DataSet&) {}, "Casamento"},
        {[](DataSet& s) { s.next(); }, "Aniversário"},
        {[](DataSet& s) { s.last(); }, "Formatura"},
        {[](DataSet& s) { s.first(); }, "Casamento"},
    };
    int i = 0;
    for (const auto& step : steps) {
        // Each step moves on from the record the last one left. The final first() returns to
        // Casamento, which is why the navigator's Next below must show Aniversário.
        step.act(*set);
        EXPECT_EQ(QString::fromUtf8(step.shown), screen->lblNavegador->text()) << "step " << i;
        ++i;
    }
    // The navigator's own moves as well.
    screen->dbnPadrao->press(TDBNavigator::Button::Next);
    EXPECT_EQ(QStringLiteral("Aniversário"), screen->lblNavegador->text());
    // A closed set has no current record.
    set->close();
    EXPECT_TRUE(screen->lblNavegador->text().isEmpty());
}

// edtNome is a plain edit not bound to the set: the keys act only through the screen's commands,
// and the new value is written to the field directly.
TEST_F(BaseForm, ShortcutsReachTheCommandsFromTheKeyboard) {
    ScriptedUi ui;
    ui.expectQuestion("Deseja cancelar as alterações?", mrYes);
    screen->SetActivePage(screen->tshFormulario);
    screen->edtNome->setFocus();
    // Ctrl+A is also a line edit's own "select all", so reaching Edit shows that the command got
    // the key.
    QTest::keyClick(screen->edtNome, Qt::Key_A, Qt::ControlModifier); // alterar
    EXPECT_EQ(State::Edit, set->state());
    set->fieldByName("NOME").setAsString("Noivado");
    QTest::keyClick(screen->edtNome, Qt::Key_F10); // confirmar
    // Confirming asks nothing; the one scripted question is for the Escape below.
    EXPECT_EQ(State::Browse, set->state());
    EXPECT_EQ("Noivado", set->fieldByName("NOME").asString());
    QTest::keyClick(screen->edtNome, Qt::Key_I, Qt::ControlModifier); // incluir
    EXPECT_EQ(State::Insert, set->state());
    QTest::keyClick(screen->edtNome, Qt::Key_Escape); // cancelar
    EXPECT_EQ(State::Browse, set->state());
    ui.verify();
}

// Confirmar from an edit judges what was typed there as leaving the edit
// would, and confirms nothing when that check refuses it.
TEST_F(BaseForm, ConfirmRunsTheExitCheckOfTheEditWithTheFocus) {
    ScriptedUi ui;
    auto* dbeNome = new TDBEdit(screen->tshFormulario);
    screen->tshFormulario->layout()->addWidget(dbeNome);
    dbeNome->setDataSource(screen->dtsPadrao);
    dbeNome->setDataField(QStringLiteral("NOME"));
    QStringList calls;
    dbeNome->onEnter = [&] { calls << "enter:" + dbeNome->text(); };
    // Logs the field and not the edit's text, so "exit:x" also proves that the typed text had
    // reached the field before the check ran.
    dbeNome->onExit = [&] {
        calls << "exit:" + set->fieldByName("NOME").asString();
        if (set->fieldByName("NOME").asString() == QLatin1String("x"))
            eventos::client::MensErro(QStringLiteral("Nome inválido."));
    };
    screen->SetActivePage(screen->tshFormulario);
    dbeNome->setFocus();
    QCoreApplication::processEvents();
    set->edit();
    // Drops the enter logged when the edit got the focus above; from here on only the confirm's
    // calls count.
    calls.clear();
    dbeNome->selectAll();
    QTest::keyClicks(dbeNome, "x");
    // Scripted before the key press, because the message comes up inside it.
    ui.expectError("Nome inválido.");
    QTest::keyClick(dbeNome, Qt::Key_F10);
    ui.verify();
    // The refused check stops the confirm: the set is still edited, the focus has not moved, and
    // no enter follows the exit.
    EXPECT_EQ(State::Edit, set->state());
    EXPECT_EQ(dbeNome, QApplication::focusWidget());
    EXPECT_EQ(QStringList{"exit:x"}, calls);
    calls.clear();
    dbeNome->selectAll();
    QTest::keyClicks(dbeNome, "Noivado");
    QTest::keyClick(dbeNome, Qt::Key_F10);
    EXPECT_EQ(State::Browse, set->state());
    EXPECT_EQ("Noivado", set->fieldByName("NOME").asString());
    // Checked once, then entered anew: it keeps the focus.
    EXPECT_EQ((QStringList{"exit:Noivado", "enter:Noivado"}), calls);
    EXPECT_EQ(dbeNome, QApplication::focusWidget());
}

// Ctrl+Delete in an editable grid of the screen is the grid's: the menu's
// delete command does not run, the grid asks its own question. In the
// read-only list the menu's command keeps the key.
TEST_F(BaseForm, CtrlDeleteInAnEditableGridIsTheGridsNotTheMenus) {
    ScriptedUi ui;
    // A second set, apart from the screen's, so the two record counts tell whose delete ran.
    auto lines = makeSet({{"01", "Salgados"}, {"02", "Doces"}}, "cdsLinhas");
    eventos::dataset::DataSource linesSource(lines.get());
    auto* grid = new TDBGrid(screen->tshFormulario);
    screen->tshFormulario->layout()->addWidget(grid);
    grid->setDataSource(&linesSource);
    screen->SetActivePage(screen->tshFormulario);
    grid->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // Stops the test when the grid has no focus, since the key would then say nothing about who
    // owns it.
    ASSERT_TRUE(grid->hasFocus());
    // The two deletes differ in their question and in the answer that accepts: mrOk for the grid,
    // mrYes for the screen.
    ui.expectQuestion("Excluir o registro?", eventos::client::mrOk);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(1, lines->recordCount());
    EXPECT_EQ(5, set->recordCount());
    ui.verify();

    screen->SetActivePage(screen->tshFolhaDados);
    screen->dbgPadrao->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ui.expectQuestion("Confirma a exclusão do registro?", mrYes);
    QTest::keyClick(screen->dbgPadrao, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(4, set->recordCount());
    // The grid's set keeps the record it had left, so this time the key went to the screen's
    // command alone.
    EXPECT_EQ(1, lines->recordCount());
    ui.verify();
}

TEST_F(BaseForm, ClosingWhileEditingAsksAndNoKeepsTheScreenOpen) {
    ScriptedUi ui;
    ui.expectQuestion("Deseja cancelar as alterações?", mrNo)
        .expectQuestion("Deseja cancelar as alterações?", mrYes);
    set->edit();
    // The No makes close() return false before FormClose is reached, so the screen stays open with
    // its edit.
    EXPECT_FALSE(screen->close());
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(screen->calls.contains("FormClose"));
    // The Yes cancels the edit first and then lets the close go through, which is why the set is
    // back in Browse.
    EXPECT_TRUE(screen->close());
    EXPECT_EQ(State::Browse, set->state());
    EXPECT_TRUE(screen->calls.contains("FormClose"));
    ui.verify();
}

// --- filter base form -------------------------------------------------------------

namespace {

// A filter dialog with two values of its own, carried through the base form's named options by
// key.
class Filtro : public TfrmFiltroPadrao {
  public:
    Filtro() : TfrmFiltroPadrao("TST00101") {}
    void btfSaveOpcClick() override {
        // The values are handed over before the base runs, so that what it saves is the current
        // ones.
        setOptionValue("stEvento", stEvento);
        setOptionValue("stServico", stServico);
        TfrmFiltroPadrao::btfSaveOpcClick();
    }
    void btfLoadOpcClick() override {
        // The other way round from saving: the base has to load the chosen options before
        // optionValue can return them.
        TfrmFiltroPadrao::btfLoadOpcClick();
        stEvento = optionValue("stEvento");
        stServico = optionValue("stServico");
    }
    QString stEvento, stServico;
};

class FilterForm : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // Puts the user settings into a directory that lives as long as the test, so the real ones
        // are neither read nor changed. setPath affects only QSettings objects created after it,
        // so it comes before any dialog.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        QSettings().clear();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(FilterForm, TheEmptyOptionsBoxShowsItsWholeHint) {
    Filtro f;
    f.show();
    // Lets the layout settle; before that the edit's width is not its final one.
    QApplication::processEvents();
    QLineEdit* edit = f.cbxOpcoes->lineEdit();
    ASSERT_EQ(QStringLiteral("Nome das opções"), edit->placeholderText());
    // Strictly wider than the text, as the edit's margins take some of the width too.
    EXPECT_GT(edit->width(), edit->fontMetrics().horizontalAdvance(edit->placeholderText()));
}

TEST_F(FilterForm, SavedOptionsComeBackByNameInANewDialog) {
    {
        // This dialog is destroyed at the end of the block, so what the next one shows must come
        // from the settings and not from memory.
        Filtro f;
        f.stEvento = "001,003";
        f.stServico = "002";
        f.cbxOpcoes->setEditText("Casamentos");
        f.btfSaveOpc->click();
        // Outros gets a different stEvento, so loading Casamentos below can tell the two apart: it
        // must bring 001,003 and not 004.
        f.stEvento = "004";
        f.cbxOpcoes->setEditText("Outros");
        f.btfSaveOpc->click();
    }
    Filtro g;
    // Checks the names in order, then that the new dialog's box lists the same number.
    EXPECT_EQ((QStringList{"Casamentos", "Outros"}), g.savedOptionNames());
    EXPECT_EQ(2, g.cbxOpcoes->count());
    g.cbxOpcoes->setCurrentIndex(g.cbxOpcoes->findText("Casamentos"));
    g.btfLoadOpc->click();
    EXPECT_EQ("001,003", g.stEvento);
    EXPECT_EQ("002", g.stServico);
}

TEST_F(FilterForm, ReplacingAsksAndDeletingRemovesTheName) {
    ScriptedUi ui;
    // The first save of Festa asks nothing, as the name is new. The questions belong to the second
    // save, the third save and the delete; the error belongs to the save under a blank name.
    ui.expectQuestion(TextMatch::containing("substituí-las"), mrNo)
        .expectQuestion(TextMatch::containing("substituí-las"), mrYes)
        .expectQuestion(TextMatch::containing("excluir"), mrYes)
        .expectError("Informe o nome com que as opções serão salvas.");
    Filtro f;
    f.stEvento = "001";
    f.cbxOpcoes->setEditText("Festa");
    f.btfSaveOpc->click();
    f.stEvento = "002";
    f.btfSaveOpc->click(); // No: the saved options stay
    // The dialog holds 002 by now, so getting 001 back shows that the refused save left the stored
    // options as they were.
    f.btfLoadOpc->click();
    EXPECT_EQ("001", f.stEvento);
    f.stEvento = "002";
    f.btfSaveOpc->click(); // Yes
    f.btfLoadOpc->click();
    EXPECT_EQ("002", f.stEvento);
    f.btfDeleteOpc->click();
    EXPECT_TRUE(f.savedOptionNames().isEmpty());
    // Only spaces count as no name: the save ends in the scripted error.
    f.cbxOpcoes->setEditText("  ");
    f.btfSaveOpc->click();
    ui.verify();
}

TEST_F(FilterForm, ConfirmEndsWithOneCancelEscAndClosingWithTwo) {
    struct {
        const char* how;
        int expected;
    } cases[] = {{"confirm", 1}, {"cancel", 2}, {"esc", 2}, {"close", 2}};
    for (const auto& c : cases) {
        // A new dialog for each case, so that no result is carried over from the case before.
        Filtro f;
        const std::string how = c.how;
        // Set up before exec(), which does not return until the dialog ends: the action has to run
        // from inside its event loop.
        onModal([&f, how](QWidget*) {
            if (how == "confirm")
                f.sbtConfirma->click();
            else if (how == "cancel")
                f.sbtCancel->click();
            else if (how == "esc")
                QTest::keyClick(&f, Qt::Key_Escape);
            else
                f.close();
        });
        // What exec() returns and what ModalResult() holds afterwards must agree, however the
        // dialog was ended.
        EXPECT_EQ(c.expected, f.exec()) << c.how;
        EXPECT_EQ(c.expected, f.ModalResult()) << c.how;
    }
}
