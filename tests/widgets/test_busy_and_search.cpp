// The busy indicator during a blocking call, and the search button.
#include "platform/client/abort.h"
#include "platform/client/lookupquery.h"
#include "platform/client/scripted_ui.h"
#include "platform/widgets/btnpesquisa.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/pickdialogs.h"
#include "platform/widgets/qtui.h"
#include "widgets_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace eventos::widgets;
using namespace eventos::widgets::testing;
using eventos::client::ScriptedUi;
using eventos::dataset::DataSet;
using eventos::dataset::DataSource;

namespace {

// A screen with an edit and a button, to try input on while busy.
struct Screen {
    // Qt parenting ties the edit and the button to window, so the raw pointers stay valid as long
    // as the Screen does. Showing and focusing come last, once the layout is complete.
    Screen() {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("Ok"), &window);
        layout->addWidget(edit);
        layout->addWidget(button);
        // The counter is reached through this, so a Screen has to stay where it was built.
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        showActive(&window);
        edit->setFocus();
    }
    QWidget window;
    QLineEdit* edit;
    QPushButton* button;
    int clicks = 0;
};

// The fixture connects BusyScope, which is given no UI object, with the qtui whose state the tests
// read. That happens through the pointer installed in SetUp. As a member, qtui is built before
// SetUp calls app().
class Busy : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        eventos::client::setUi(&qtui);
    }
    // The installed pointer refers to a member of this fixture. Left in place, it would dangle
    // once the test object is destroyed.
    void TearDown() override { eventos::client::setUi(nullptr); }
    QtUi qtui;
};

// findChildren searches recursively, so labels nested in inner widgets are found too.
QStringList labelTexts(QWidget* w) {
    QStringList texts;
    for (auto* l : w->findChildren<QLabel*>())
        texts << l->text();
    return texts;
}

} // namespace

TEST_F(Busy, ShowsAndPaintsDuringABlockingCallWithInputHeldOff) {
    Screen screen;
    // The values are collected inside the scope and judged after it, when the input check is over
    // and the indicator has gone.
    bool visible = false, exposed = false;
    QStringList texts;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    {
        // The state is read before any events are processed, so a window found exposed was brought
        // to the screen by this constructor alone.
        eventos::client::BusyScope busy(6);
        // The blocking call: no event loop runs here.
        QWidget* w = qtui.busy().window();
        ASSERT_NE(nullptr, w);
        visible = w->isVisible();
        // isVisible only tells that the widget was shown; isExposed tells that the window system
        // really has it on screen. The handle is null until a native window exists, hence the test
        // before it.
        exposed = w->windowHandle() && w->windowHandle()->isExposed();
        texts = labelTexts(w);
        cursor = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                   : Qt::ArrowCursor;
        // What the user does meanwhile reaches nothing.
        QTest::keyClicks(screen.edit, "abc");
        QTest::mouseClick(screen.button, Qt::LeftButton);
        // Events still waiting get their chance here, while the scope is open, so input that was
        // merely delayed would show up in the checks.
        QApplication::processEvents();
    }
    EXPECT_TRUE(visible);
    EXPECT_TRUE(exposed);
    EXPECT_TRUE(texts.contains("Aguarde...")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Carregando os dados..."));
    EXPECT_EQ(Qt::WaitCursor, cursor);
    EXPECT_EQ("", screen.edit->text());
    EXPECT_EQ(0, screen.clicks);

    // Afterwards everything is back.
    EXPECT_FALSE(qtui.busy().window()->isVisible());
    // Null means no override is left on Qt's cursor stack, which is stricter than comparing the
    // shape.
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
    // The same input now lands, so the zeros above came from the busy state and not from a dead
    // screen. Exactly "abc" and one click also show that the earlier input was dropped and not
    // replayed.
    QTest::keyClicks(screen.edit, "abc");
    QTest::mouseClick(screen.button, Qt::LeftButton);
    EXPECT_EQ("abc", screen.edit->text());
    EXPECT_EQ(1, screen.clicks);
}

TEST_F(Busy, NestsAndComesOffAlsoWhenTheWorkFails) {
    try {
        eventos::client::BusyScope outer(1);
        {
            eventos::client::BusyScope inner(6);
            // The depth counts the open scopes: 1 for outer, 2 with inner, and 1 again after the
            // inner block, with the indicator still up.
            EXPECT_EQ(2, qtui.busy().depth());
        }
        EXPECT_TRUE(qtui.busy().window()->isVisible());
        EXPECT_EQ(1, qtui.busy().depth());
        // Unwinding destroys outer before the handler is entered, so the checks below already see
        // depth 0.
        throw eventos::client::SilentAbort{};
    } catch (const eventos::client::SilentAbort&) {
    }
    EXPECT_EQ(0, qtui.busy().depth());
    EXPECT_FALSE(qtui.busy().window()->isVisible());
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
}

TEST_F(Busy, AnErrorBoxDuringTheWorkStillTakesTheUsersAnswer) {
    eventos::client::BusyScope busy(1);
    bool shown = false;
    // The answer is arranged beforehand because showError does not return until the box is closed.
    onModal([&](QWidget* w) {
        shown = qobject_cast<QMessageBox*>(w) != nullptr;
        QTest::keyClick(w, Qt::Key_Return);
    });
    qtui.showError("Servidor indisponível.");
    EXPECT_TRUE(shown);
}

// No dialog sits under the indicator: while a message, a question or a pick
// dialog is up the indicator is off the screen and the cursor is the user's;
// both come back for the work that follows.
TEST_F(Busy, EveryDialogDuringTheWorkIsShownWithoutTheIndicator) {
    // One record gives the pick dialog a row to show.
    auto set = std::make_unique<DataSet>(QStringLiteral("cdsTipos"));
    set->setFieldDefs({eventos::dataset::FieldDef::string(QStringLiteral("CODIGO"), 3)});
    set->createDataSet();
    set->append();
    set->fieldByName(QStringLiteral("CODIGO")).setAsString(QStringLiteral("001"));
    set->post();
    DataSource source(set.get());
    struct {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"error",
         [this] { qtui.showError(QStringLiteral("Tipo de Serviço deve ser informado.")); }},
        {"question",
         [this] {
             qtui.question(QStringLiteral("Deseja continuar?"),
                           eventos::client::DialogType::Confirmation,
                           {eventos::client::Button::No, eventos::client::Button::Yes});
         }},
        {"choice",
         [this] {
             qtui.choice(QStringLiteral("Mesma quantidade?"),
                         eventos::client::DialogType::Confirmation,
                         {QStringLiteral("Não"), QStringLiteral("Sim")});
         }},
        {"note", [this] { qtui.note(QStringLiteral("Cálculo realizado com sucesso.")); }},
        {"pick", [&] { qtui.pesquisar(&source, QStringLiteral("Tipos"), false, false); }},
    };
    for (const auto& c : cases) {
        // Each case gets its own scope, so the indicator is taken down and put back separately for
        // each kind of dialog.
        eventos::client::BusyScope busy(1);
        ASSERT_TRUE(qtui.busy().window()->isVisible()) << c.name;
        // These start at the failing values: if no dialog appears, all three checks below fail.
        bool indicatorUp = true, waitCursor = true, dialog = false;
        onModal([&](QWidget* w) {
            dialog = true;
            indicatorUp = qtui.busy().window()->isVisible();
            waitCursor = QGuiApplication::overrideCursor() != nullptr;
            // Escape closes a dialog without choosing, so one handler serves all five cases.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        c.show();
        EXPECT_TRUE(dialog) << c.name;
        EXPECT_FALSE(indicatorUp) << c.name;
        EXPECT_FALSE(waitCursor) << c.name;
        // The dialog is gone but the scope is still open, so the indicator and the wait cursor
        // have to be back.
        EXPECT_TRUE(qtui.busy().window()->isVisible()) << c.name;
        ASSERT_NE(nullptr, QGuiApplication::overrideCursor()) << c.name;
        EXPECT_EQ(Qt::WaitCursor, QGuiApplication::overrideCursor()->shape()) << c.name;
    }
    EXPECT_FALSE(qtui.busy().window()->isVisible());
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
}

// --- search button --------------------------------------------------------------

namespace {

// Button, edit and set are joined in SetUp, and picked records the code of each completed pick.
// The member order matters: appFirst precedes window because a QWidget needs the application
// object first, and window is destroyed before src and set.
class SearchButton : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        set = makeTypes();
        src = std::make_unique<DataSource>(set.get());
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        btn = new TBtnPesquisa(&window);
        layout->addWidget(edit);
        layout->addWidget(btn);
        btn->setAssociate(edit);
        btn->setDataSource(src.get());
        btn->Title = "Tipo de Evento";
        btn->EmptyError = "Não há Tipo de Evento cadastrado.";
        btn->FieldCodigo = "CODIGO";
        // The handler reads the set it is handed, which stands on the picked record by then.
        btn->OnAfterPesq = [this](TBtnPesquisa&, DataSet& s) {
            picked << s.fieldByName("CODIGO").asString();
        };
        showActive(&window);
        edit->setFocus();
    }
    AppFirst appFirst;
    std::unique_ptr<DataSet> set;
    std::unique_ptr<DataSource> src;
    QWidget window;
    QLineEdit* edit = nullptr;
    TBtnPesquisa* btn = nullptr;
    QStringList picked;
};

} // namespace

TEST_F(SearchButton, F9InTheAssociatedControlPicksAndCallsAfterPesq) {
    ScriptedUi ui;
    // Rows count from zero, so row 2 is the record with code 003.
    ui.expectPick(2, "Tipo de Evento");
    // The key goes to the edit and not to the button; setAssociate makes it reach the search.
    QTest::keyClick(edit, Qt::Key_F9);
    ui.verify();
    EXPECT_EQ(QStringList{"003"}, picked);
    ASSERT_EQ(1, ui.shown().size());
    EXPECT_EQ("Não há Tipo de Evento cadastrado.", ui.shown().at(0).emptyText);
}

TEST_F(SearchButton, StartsOnTheTypedCodeAndACancelCallsNothing) {
    ScriptedUi ui;
    // The script is consumed in order: the first search accepts the row the dialog opens on, the
    // second is cancelled.
    ui.expectPickCurrent().expectPickCancel();
    // The typed code positions the set before the dialog opens, so accepting the current row gives
    // 004.
    edit->setText("004");
    btn->click();
    EXPECT_EQ(QStringList{"004"}, picked);
    btn->click();
    EXPECT_EQ(QStringList{"004"}, picked);
    ui.verify();
}

TEST_F(SearchButton, BeforePesqFillsAClosedSetAndAnEmptySetShowsTheEmptyText) {
    ScriptedUi ui;
    ui.expectPickEmpty("Não há Tipo de Evento cadastrado.").expectPick(0);
    // Only the field definitions are taken over and createDataSet is not called, so the set starts
    // closed.
    auto empty = std::make_unique<DataSet>("cdsTipo", set->fieldDefs());
    src->setDataSet(empty.get());
    btn->click(); // closed and not filled: opened empty
    EXPECT_TRUE(picked.isEmpty());
    btn->OnBeforePesq = [&](TBtnPesquisa&) {
        // The first click left the set open and empty, so it is closed before the rows are loaded.
        empty->close();
        empty->setData(set->data());
    };
    btn->click();
    EXPECT_EQ(QStringList{"001"}, picked);
    ui.verify();
}

TEST_F(SearchButton, OpensAClosedLookupQueryOnTheLookupConnection) {
    QTemporaryDir dir;
    {
        // The handles live in this block because removeDatabase at the end needs them gone; the
        // named connection itself stays registered for the query.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", eventos::client::kLookupConnection);
        db.setDatabaseName(dir.filePath("lookup.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE TIPOEVENTO (CDTIPOEVENTO TEXT, NMTIPOEVENTO TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO TIPOEVENTO VALUES ('001','Casamento'),('002','Bodas')"));
    }
    {
        eventos::client::TADOIBQuery query(
            "qryTpEvento",
            {"SELECT CDTIPOEVENTO, NMTIPOEVENTO ", "   FROM  TIPOEVENTO ",
             " ORDER BY CDTIPOEVENTO"},
            {{"CDTIPOEVENTO", 3, "Código"}, {"NMTIPOEVENTO", 30, "Nome"}});
        DataSource qsrc(&query.dataSet());
        btn->setDataSource(&qsrc);
        btn->setQuery(&query);
        btn->FieldCodigo = "CDTIPOEVENTO";
        QString name;
        btn->OnAfterPesq = [&](TBtnPesquisa&, DataSet& s) {
            name = s.fieldByName("NMTIPOEVENTO").asString();
        };
        ScriptedUi ui;
        // Ordered by code, row 1 is 002, Bodas.
        ui.expectPick(1, "Tipo de Evento");
        QTest::keyClick(edit, Qt::Key_F9);
        // Nothing in the test opens the query, so the search itself did.
        EXPECT_TRUE(query.Active());
        EXPECT_EQ("Bodas", name);
        ui.verify();
    }
    QSqlDatabase::removeDatabase(eventos::client::kLookupConnection);
}

TEST_F(SearchButton, WithTheRealDialogEnterPicksTheRowTyped) {
    QtUi qtui;
    eventos::client::setUi(&qtui);
    // The handler is set up before the key press, since the dialog blocks inside it. The ASSERT
    // leaves only the lambda, not the test.
    onModal([](QWidget* w) {
        auto* d = qobject_cast<PickDialog*>(w);
        ASSERT_NE(nullptr, d);
        // The search goes by the first column, the code.
        QTest::keyClicks(d->grid(), "005");
        QTest::keyClick(d->grid(), Qt::Key_Return);
    });
    QTest::keyClick(edit, Qt::Key_F9);
    // qtui is a local, so it is uninstalled before it goes out of scope.
    eventos::client::setUi(nullptr);
    EXPECT_EQ(QStringList{"005"}, picked);
}
