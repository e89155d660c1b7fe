// The pick dialogs as the user drives them: Pesquisar, PesquisaLista, Procura.
#include "platform/client/abort.h"
#include "platform/widgets/btnpesquisa.h"
#include "platform/widgets/pickdialogs.h"
#include "platform/widgets/qtui.h"
#include "widgets_test_support.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace eventos::widgets;
using namespace eventos::widgets::testing;
using eventos::dataset::DataSource;

namespace {

// Runs the pick, list, find and message dialogs through QtUi and checks both the returned value
// and the record the set ends on. Most dialogs block their caller, so a test first queues its
// keystrokes with onModal, then makes the call; the queued action runs inside the dialog's event
// loop and has to close it. Values seen in the dialog are copied to locals and compared after the
// call returns. SetUp registers qtui as the client-wide Ui, which the free function PesquisaLista
// relies on.
class PickDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        eventos::client::setUi(&qtui);
    }
    // qtui dies with the fixture, so the global registration is cleared before its pointer
    // dangles.
    void TearDown() override { eventos::client::setUi(nullptr); }
    QtUi qtui;
};

// Reads the code of the current record, which is how the tests tell where a dialog left the
// cursor.
QString code(eventos::dataset::DataSet& set) {
    return set.fieldByName("CODIGO").asString();
}

} // namespace

TEST_F(PickDialogs, IncrementalSearchFindsTheFirstRowStartingWithTheTypedText) {
    // Column 1 holds the names: "b" stops at Bodas (003), and "bat" moves on to Batizado (004).
    // "FORMA" finds Formatura, so case is ignored.
    struct {
        int column;
        const char* typed;
        const char* expected;
    } cases[] = {
        {1, "b", "003"},     {1, "bat", "004"}, {1, "A", "002"},
        {1, "FORMA", "005"}, {1, "xyz", "001"}, // no match: the cursor stays where it was
        {0, "004", "004"},   {0, "00", "001"},
    };
    for (const auto& c : cases) {
        // A fresh set for each case starts on 001; the "xyz" case depends on that to show that the
        // cursor did not move.
        auto set = makeTypes();
        DataSource src(set.get());
        QString title;
        onModal([&](QWidget* w) {
            auto* d = qobject_cast<PickDialog*>(w);
            ASSERT_NE(nullptr, d);
            title = d->windowTitle();
            // Emits the header's signal directly, choosing the search column without having to
            // compute a click position.
            d->grid()->horizontalHeader()->sectionClicked(c.column);
            QTest::keyClicks(d->grid(), QString::fromUtf8(c.typed));
            QTest::keyClick(d->grid(), Qt::Key_Return);
        });
        EXPECT_TRUE(
            qtui.pesquisar(&src, "Tipo de Evento|Não há Tipo de Evento cadastrado.", false, true))
            << c.typed;
        EXPECT_EQ(QString::fromUtf8(c.expected), code(*set)) << c.typed;
        // Only the part before the bar becomes the window title.
        EXPECT_EQ("Tipo de Evento", title);
    }
}

// Office staff type the start of a name straight away, without choosing the
// column first: a text that starts no code is looked for in the other columns.
TEST_F(PickDialogs, TypedTextThatStartsNoCodeFindsTheFirstNameStartingWithIt) {
    struct {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"bat", "004"}, {"Form", "005"}, {"00", "001"}, {"003", "003"}, {"xyz", "001"},
    };
    for (const auto& c : cases) {
        auto set = makeTypes();
        DataSource src(set.get());
        onModal([&](QWidget* w) {
            auto* d = qobject_cast<PickDialog*>(w);
            ASSERT_NE(nullptr, d);
            // The search column is still the code column, so a hit for "bat" has to come from the
            // fallback to the names.
            EXPECT_EQ(0, d->searchColumn());
            QTest::keyClicks(d->grid(), QString::fromUtf8(c.typed));
            QTest::keyClick(d->grid(), Qt::Key_Return);
        });
        EXPECT_TRUE(qtui.pesquisar(&src, "Tipo de Evento", false, true)) << c.typed;
        EXPECT_EQ(QString::fromUtf8(c.expected), code(*set)) << c.typed;
    }
}

TEST_F(PickDialogs, EscCancelsAndLeavesTheSetWhereItWas) {
    auto set = makeTypes();
    // Rows count from 0, so this is record 003.
    set->moveTo(2);
    DataSource src(set.get());
    onModal([](QWidget* w) {
        auto* d = qobject_cast<PickDialog*>(w);
        // "form" matches 005, so finding 003 afterwards shows that the search did not carry over
        // to the set on cancel.
        QTest::keyClicks(d->grid(), "form");
        QTest::keyClick(d->grid(), Qt::Key_Escape);
    });
    EXPECT_FALSE(qtui.pesquisar(&src, "Tipo de Evento", false, true));
    EXPECT_EQ("003", code(*set));
}

TEST_F(PickDialogs, StartsOnTheCurrentRecordAndEnterPicksIt) {
    auto set = makeTypes();
    set->moveTo(3);
    DataSource src(set.get());
    int startRow = -1;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<PickDialog*>(w);
        startRow = d->selectedRow();
        // From row 3 (004) one step down reaches 005, the code expected below.
        QTest::keyClick(d->grid(), Qt::Key_Down);
        QTest::keyClick(d->grid(), Qt::Key_Enter);
    });
    EXPECT_TRUE(qtui.pesquisar(&src, "Tipo de Evento", false, true));
    EXPECT_EQ(3, startRow);
    EXPECT_EQ("005", code(*set));
}

TEST_F(PickDialogs, AnEmptyListShowsTheTextAfterTheBarInsteadOfAGrid) {
    auto set = makeSet({});
    DataSource src(set.get());
    bool showingEmpty = false;
    QString emptyText;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<PickDialog*>(w);
        showingEmpty = d->isShowingEmpty();
        emptyText = d->emptyLabel()->text();
        QTest::keyClick(d, Qt::Key_Return); // nothing to pick: stays open
        // Escape is sent on a later turn of the event loop, after Return has been handled. Passing
        // d as context drops the timer if the dialog is destroyed first.
        QTimer::singleShot(0, d, [d] { QTest::keyClick(d, Qt::Key_Escape); });
    });
    EXPECT_FALSE(
        qtui.pesquisar(&src, "Tipo de Evento|Não há Tipo de Evento cadastrado.", false, true));
    EXPECT_TRUE(showingEmpty);
    EXPECT_EQ("Não há Tipo de Evento cadastrado.", emptyText);
}

TEST_F(PickDialogs, PesquisaListaJoinsTheTickedCodesInListOrder) {
    auto set = makeTypes();
    QList<int> preticked;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<ListPickDialog*>(w);
        ASSERT_NE(nullptr, d);
        // The incoming "004, 002" ticks rows 3 and 1; the space after the comma is tolerated and
        // the rows are reported in list order.
        preticked = d->model()->checkedRows();
        // The cursor starts on the first row: Space ticks it; row 3 is unticked.
        QTest::keyClick(d->grid(), Qt::Key_Space);
        d->grid()->setCurrentIndex(d->model()->index(3, 0));
        // Ticked rows go from {1, 3} to {0, 1, 3} with the first Space and to {0, 1} with this
        // one, which gives "001,002".
        QTest::keyClick(d->grid(), Qt::Key_Space);
        QTest::keyClick(d->grid(), Qt::Key_Return);
    });
    const QString result = qtui.pesquisaLista(set.get(), "Tipo de Evento", "CODIGO", "004, 002");
    EXPECT_EQ((QList<int>{1, 3}), preticked);
    EXPECT_EQ("001,002", result);
    EXPECT_FALSE(qtui.lastListCancelled());
}

TEST_F(PickDialogs, PesquisaListaCancelledKeepsTheCurrentChoice) {
    auto set = makeTypes();
    DataSource src(set.get());
    QString list = "003";
    onModal([](QWidget* w) {
        auto* d = qobject_cast<ListPickDialog*>(w);
        // Ticks all five rows before Escape, so a choice leaking through the cancel would change
        // list from "003".
        d->setAllChecked(true);
        QTest::keyClick(d->grid(), Qt::Key_Escape);
    });
    PesquisaLista(&src, "CODIGO", "Tipo de Evento", false, list);
    EXPECT_TRUE(qtui.lastListCancelled());
    EXPECT_EQ("003", list);

    onModal([](QWidget* w) {
        auto* d = qobject_cast<ListPickDialog*>(w);
        d->setAllChecked(false);
        d->accept();
    });
    PesquisaLista(&src, "CODIGO", "Tipo de Evento", false, list);
    EXPECT_EQ("", list); // an empty choice confirmed is a choice
}

TEST_F(PickDialogs, ProcuraMovesTheSetToTheRecordFound) {
    auto set = makeTypes();
    QString status;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<FindDialog*>(w);
        ASSERT_NE(nullptr, d);
        // The combo lists column titles, so the lookup uses "Nome" and not the field name NOME.
        d->columnCombo()->setCurrentIndex(d->columnCombo()->findText("Nome"));
        QTest::keyClicks(d->textEdit(), "inexistente");
        // A failed search leaves the dialog open, so the same run can go on to a second text.
        EXPECT_FALSE(d->findNext());
        status = d->statusLabel()->text();
        d->textEdit()->clear();
        // "MATUR" lies inside "Formatura", so this search matches anywhere in the text and ignores
        // case, unlike the typed search in the grid, which matches beginnings.
        QTest::keyClicks(d->textEdit(), "MATUR");
        auto* find = d->findChild<QPushButton*>();
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == "&Procurar")
                find = b;
        // A successful find also ends the dialog: nothing else here closes it, and procura has to
        // return.
        find->click();
    });
    qtui.procura(set.get());
    EXPECT_EQ("Nenhum registro encontrado.", status);
    EXPECT_EQ("005", code(*set));
}

TEST_F(PickDialogs, QuestionReturnsYesOrNoAndChoiceTheCaptionIndex) {
    using eventos::client::Button;
    using eventos::client::DialogType;
    // Button text includes the "&" that marks the keyboard shortcut, so the captions are compared
    // with it.
    struct {
        const char* press;
        int expected;
    } questions[] = {{"&Sim", eventos::client::mrYes}, {"&Não", eventos::client::mrNo}};
    for (const auto& q : questions) {
        QString title;
        onModal([&](QWidget* w) {
            title = w->windowTitle();
            for (auto* b : w->findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8(q.press))
                    b->click();
        });
        EXPECT_EQ(q.expected, qtui.question("Deseja cancelar?", DialogType::Confirmation,
                                            {Button::Yes, Button::No}));
        EXPECT_EQ("Confirmação", title);
    }
    onModal([](QWidget* w) {
        for (auto* b : w->findChildren<QPushButton*>())
            if (b->text() == "Segundo")
                b->click();
    });
    EXPECT_EQ(11, qtui.choice("Qual?", DialogType::Warning, {"Primeiro", "Segundo"}));
    // Escape picks no caption and must give mrNone, distinct from the result of a pressed button.
    onModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(eventos::client::mrNone,
              qtui.choice("Qual?", DialogType::Warning, {"Primeiro", "Segundo"}));
    QString errorTitle;
    onModal([&](QWidget* w) {
        errorTitle = w->windowTitle();
        QTest::keyClick(w, Qt::Key_Return);
    });
    qtui.showError("Falhou.");
    EXPECT_EQ("Erro", errorTitle);
}

TEST_F(PickDialogs, LoadBplRunsTheHostLoaderOrRefusesWithAMessage) {
    QString gotCode;
    QVariantList gotParams;
    // With a loader set, loadBPL hands it the screen code and the parameters and opens no dialog,
    // so no onModal is queued.
    qtui.setScreenLoader([&](const QString& c, const QVariantList& p) {
        gotCode = c;
        gotParams = p;
    });
    qtui.loadBPL("ORE03302", {"0001", "0000000001", "00"});
    EXPECT_EQ("ORE03302", gotCode);
    EXPECT_EQ(3, gotParams.size());

    qtui.setScreenLoader(nullptr);
    QString error;
    // Without a loader the message box opens before the exception leaves loadBPL, so the closing
    // key must already be queued.
    onModal([&](QWidget* w) {
        // Any other kind of dialog yields an empty text, which makes the check for the screen code
        // fail.
        error = qobject_cast<QMessageBox*>(w) ? qobject_cast<QMessageBox*>(w)->text() : "";
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_THROW(qtui.loadBPL("ORE09999", {}), eventos::client::SilentAbort);
    EXPECT_TRUE(error.contains("ORE09999")) << error.toStdString();
}

TEST_F(PickDialogs, ACodeColumnShowsItsTitleAndItsCodesWhole) {
    using eventos::dataset::FieldDef;
    eventos::dataset::DataSet set("qryFilial", {FieldDef::string("CDFILIAL", 4, "Código"),
                                                FieldDef::string("NMFILIAL", 30, "Nome")});
    set.createDataSet();
    for (const char* c : {"0001", "0002"}) {
        set.append();
        set.fieldByName("CDFILIAL").setAsString(c);
        set.fieldByName("NMFILIAL").setAsString("Matriz - São Paulo");
        set.post();
    }
    set.first();
    DataSource src(&set);
    // Built and shown directly instead of through pesquisar, so nothing blocks and the grid can be
    // measured in the test body.
    PickDialog dialog(&src, "Filial");
    dialog.show();
    // Lets pending show and layout events run before the column widths are read.
    QApplication::processEvents();
    QTableView* grid = dialog.grid();
    const QFontMetrics fm = grid->fontMetrics();
    // Qt's common style insets item text by this metric plus one pixel on each side; a column
    // narrower than text plus margins would cut the code short.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    EXPECT_GE(grid->columnWidth(0), fm.horizontalAdvance(QStringLiteral("0001")) + margins);
    // Strictly greater, because the header needs some room beyond the bare width of the title.
    EXPECT_GT(grid->columnWidth(0),
              grid->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Código")));
    dialog.reject();
}
