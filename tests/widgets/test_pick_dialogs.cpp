// The pick dialogs as the user drives them: Pesquisar, PesquisaLista, Procura.
#include "platform/client/abort.h"
#include "platform/widgets/btnpesquisa.h"
#include "platform/widgets/pickdialogs.h"
#include "platform/widgets/qtui.h"
#include "widgets_test_support.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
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

// Drives the dialogs as a user would and checks both what the call returns and which record the
// data set ends on. A modal call does not return until its dialog closes, so a test queues its
// keystrokes with onModal before making the call, and the queued callback must bring the dialog to
// an end. What the callback sees is copied into locals and checked afterwards. SetUp creates the
// application and registers qtui as the client's interface; TearDown unregisters it before the
// fixture destroys it. The column width test needs no callback, as it shows its dialog without
// blocking.
class PickDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        eventos::client::setUi(&qtui);
    }
    void TearDown() override { eventos::client::setUi(nullptr); }
    QtUi qtui;
};

// Reads the current record, so after a dialog closes it tells where the set was left.
QString code(eventos::dataset::DataSet& set) {
    return set.fieldByName("CODIGO").asString();
}

// Matches the caption with its "&" mnemonic, as QPushButton::text() keeps it; returns null when
// the dialog has no such button.
QPushButton* ok(QWidget* dialog) {
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "&OK")
            return b;
    return nullptr;
}

// Types text as the keyboard would, accented letters too (which QTest's own
// typing knows no key for).
void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        // Below 128 toLatin1 loses nothing, so plain characters can go through QTest's real key
        // codes.
        if (c.unicode() < 128) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        // The key code says nothing here; the letter travels in the event's text, which is what an
        // edit field inserts.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Codes and names as a search lists them; codes up to the product tree's width.
std::unique_ptr<eventos::dataset::DataSet> makeList(const QList<std::pair<QString, QString>>& rows) {
    using eventos::dataset::FieldDef;
    // CODIGO is 20 wide so that dotted codes such as "1.01.0001", nine characters, fit; makeSet
    // allows only three.
    auto set = std::make_unique<eventos::dataset::DataSet>(
        "cdsPesquisa", QList<FieldDef>{FieldDef::string("CODIGO", 20, "Código"),
                                       FieldDef::string("NOME", 50, "Nome"),
                                       FieldDef::number("VALOR", "Valor", "#,##0.00", "0.00")});
    set->createDataSet();
    for (const auto& [c, name] : rows) {
        set->append();
        set->fieldByName("CODIGO").setAsString(c);
        set->fieldByName("NOME").setAsString(name);
        // Every row gets the same price, which gives the "1234" search something visible that it
        // must not match.
        set->fieldByName("VALOR").setAsFloat(1234.5);
        set->post();
    }
    // Appending leaves the set on its last row, so it is put back on the first.
    set->first();
    return set;
}

} // namespace

TEST_F(PickDialogs, IncrementalSearchFindsTheFirstRowStartingWithTheTypedText) {
    // Rows are tried in set order: "b" stops at Bodas (003), which comes before Batizado (004),
    // and "bat" passes over Bodas to reach 004. Case is ignored, and "00" on the code column gives
    // the first code.
    struct {
        int column;
        const char* typed;
        const char* expected;
    } cases[] = {
        {1, "b", "003"}, {1, "bat", "004"}, {1, "A", "002"},
        {1, "FORMA", "005"}, {0, "004", "004"}, {0, "00", "001"},
    };
    for (const auto& c : cases) {
        // A pick moves the set, so each case gets a new one that starts on the first row.
        auto set = makeTypes();
        DataSource src(set.get());
        QString title;
        onModal([&](QWidget* w) {
            auto* d = qobject_cast<PickDialog*>(w);
            ASSERT_NE(nullptr, d);
            title = d->windowTitle();
            // Emits the header's own signal, as a click on the title would, to choose the column
            // searched.
            d->grid()->horizontalHeader()->sectionClicked(c.column);
            QTest::keyClicks(d->grid(), QString::fromUtf8(c.typed));
            QTest::keyClick(d->grid(), Qt::Key_Return);
        });
        // The part of the caption before the bar becomes the window title; the part after it is
        // kept for an empty list.
        EXPECT_TRUE(
            qtui.pesquisar(&src, "Tipo de Evento|Não há Tipo de Evento cadastrado.", false, true))
            << c.typed;
        EXPECT_EQ(QString::fromUtf8(c.expected), code(*set)) << c.typed;
        EXPECT_EQ("Tipo de Evento", title);
    }
}

// Office staff type the start of a name straight away, without choosing the
// column first: a text that starts no code is looked for in the other columns.
TEST_F(PickDialogs, TypedTextThatStartsNoCodeFindsTheFirstNameStartingWithIt) {
    // "bat" and "Form" start no code and fall through to the names, while "00" and "003" do start
    // codes and are settled there.
    struct {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"bat", "004"}, {"Form", "005"}, {"00", "001"}, {"003", "003"},
    };
    for (const auto& c : cases) {
        auto set = makeTypes();
        DataSource src(set.get());
        onModal([&](QWidget* w) {
            auto* d = qobject_cast<PickDialog*>(w);
            ASSERT_NE(nullptr, d);
            // No header is clicked in this test, so the search has to begin on the code column by
            // itself.
            EXPECT_EQ(0, d->searchColumn());
            QTest::keyClicks(d->grid(), QString::fromUtf8(c.typed));
            QTest::keyClick(d->grid(), Qt::Key_Return);
        });
        EXPECT_TRUE(qtui.pesquisar(&src, "Tipo de Evento", false, true)) << c.typed;
        EXPECT_EQ(QString::fromUtf8(c.expected), code(*set)) << c.typed;
    }
}

// What office staff type into a search, and the row Enter then picks: a code
// (also without its dots or leading zeros), or the start of any word of the
// name, accents and case aside; several words must each start a word.
// nullptr: nothing matches, which the dialog says, and Enter picks nothing.
TEST_F(PickDialogs, TypedTextFindsByCodeOrAnyWordOfTheName) {
    const QList<std::pair<QString, QString>> halls{
        {"001", "Salão Cristal"}, {"002", "Salão Varanda Azul"}, {"010", "Espaço Jardim"}};
    const QList<std::pair<QString, QString>> products{
        {"1.01.0001", "Bolo de Chocolate"}, {"1.01.0002", "Salgados Fritos"},
        {"1.02.0001", "Refrigerante Lata"}};
    const QList<std::pair<QString, QString>> bolos{{"1.02.0004", "Lasanha à bolonhesa"},
                                                   {"1.03.0001", "Bolo de casamento"}};
    // "10" finds "010" without its zero and "1010002" finds "1.01.0002" without its dots. "salão
    // var" needs one word for each part, which only 002 has; "Salão Jardim" fails because no
    // single hall has both. "Varandas" fails because the typed text is longer than the word.
    // "bolo" skips "bolonhesa" in the first row for the whole word in the second.
    struct {
        const QList<std::pair<QString, QString>>* rows;
        const char* typed;
        const char* expected;
    } cases[] = {
        {&halls, "Varanda", "002"},      {&halls, "var", "002"},
        {&halls, "AZUL", "002"},         {&halls, "cristal", "001"},
        {&halls, "salao", "001"},        {&halls, "salão var", "002"},
        {&halls, "jard", "010"},         {&halls, "espaco j", "010"},
        {&halls, "10", "010"},           {&halls, "2", "002"},
        {&halls, "010", "010"},          {&halls, "Varandas", nullptr},
        {&halls, "Salão Jardim", nullptr}, {&halls, "xyz", nullptr},
        {&halls, "1234", nullptr}, // prices are shown, not searched
        {&products, "1.01.0002", "1.01.0002"}, {&products, "1010002", "1.01.0002"},
        {&products, "1.02", "1.02.0001"},      {&products, "choc", "1.01.0001"},
        {&products, "fritos", "1.01.0002"},    {&products, "lata", "1.02.0001"},
        {&products, "de", "1.01.0001"},        {&products, "9.99", nullptr},
        // A whole word before a longer one it starts: "bolo" is not "bolonhesa".
        {&bolos, "bolo", "1.03.0001"},         {&bolos, "bolon", "1.02.0004"},
    };
    for (const auto& c : cases) {
        auto set = makeList(*c.rows);
        // Starts on the second row, so a search without a match can show that it left the set
        // there and did not send it to the first.
        set->moveTo(1);
        DataSource src(set.get());
        bool noMatch = false, stillOpen = false;
        QString said;
        onModal([&](QWidget* w) {
            auto* d = qobject_cast<PickDialog*>(w);
            ASSERT_NE(nullptr, d);
            typeText(d->grid(), QString::fromUtf8(c.typed));
            // Read before Enter is pressed, since a successful pick closes the dialog.
            noMatch = d->isShowingNoMatch();
            said = d->noMatchLabel()->text();
            QTest::keyClick(d->searchEdit(), Qt::Key_Return);
            // Accepting hides the dialog at once, so visibility right after Enter tells whether a
            // row was picked. If it is still open, Esc has to follow or pesquisar would never
            // return.
            stillOpen = d->isVisible();
            if (stillOpen)
                QTest::keyClick(d->searchEdit(), Qt::Key_Escape);
        });
        const bool picked = qtui.pesquisar(&src, "Salão|Não há salão cadastrado.", false, true);
        if (!c.expected) {
            EXPECT_FALSE(picked) << c.typed;
            EXPECT_TRUE(noMatch) << c.typed;
            EXPECT_TRUE(stillOpen) << c.typed; // to type again, or Esc
            EXPECT_EQ(QStringLiteral("Nenhum registro encontrado para \"%1\".")
                          .arg(QString::fromUtf8(c.typed)),
                      said)
                << c.typed;
            EXPECT_EQ((*c.rows)[1].first, code(*set)) << c.typed; // the set did not move
            continue;
        }
        EXPECT_TRUE(picked) << c.typed;
        EXPECT_FALSE(noMatch) << c.typed;
        EXPECT_EQ(QString::fromUtf8(c.expected), code(*set)) << c.typed;
    }
}

// The grid keeps only the rows that match, so the arrows move among them; a
// backspace that makes the text match again brings the grid back.
TEST_F(PickDialogs, TheListShowsOnlyTheRowsThatMatch) {
    auto set = makeList({{"001", "Salão Cristal"},
                         {"002", "Salão Varanda Azul"},
                         {"003", "Espaço Jardim"},
                         {"004", "Salão Jardim de Inverno"}});
    DataSource src(set.get());
    // Starts at -1 so that a callback that never ran cannot pass for a real row count.
    int shown = -1, shownAfterBackspace = -1;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<PickDialog*>(w);
        // Two rows contain the word, 003 and 004, so the filtered model has two rows.
        QTest::keyClicks(d->grid(), "jardim");
        shown = d->grid()->model()->rowCount();
        QTest::keyClicks(d->searchEdit(), "x");
        EXPECT_TRUE(d->isShowingNoMatch());
        EXPECT_FALSE(ok(d)->isEnabled()); // nothing to pick
        QTest::keyClick(d->searchEdit(), Qt::Key_Backspace);
        EXPECT_FALSE(d->isShowingNoMatch());
        EXPECT_TRUE(ok(d)->isEnabled());
        shownAfterBackspace = d->grid()->model()->rowCount();
        // Moves from the first match, 003, to the second, 004; the rows filtered out are not
        // stepped through.
        QTest::keyClick(d->searchEdit(), Qt::Key_Down);
        QTest::keyClick(d->searchEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(qtui.pesquisar(&src, "Salão", false, true));
    EXPECT_EQ(2, shown);
    EXPECT_EQ(2, shownAfterBackspace);
    EXPECT_EQ("004", code(*set));
}

TEST_F(PickDialogs, EscCancelsAndLeavesTheSetWhereItWas) {
    auto set = makeTypes();
    // Row 2 counts from zero, so the set stands on "003"; "form" would lead to "005", which Esc
    // must discard.
    set->moveTo(2);
    DataSource src(set.get());
    onModal([](QWidget* w) {
        auto* d = qobject_cast<PickDialog*>(w);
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
        // One step down from row 3 ("004") gives "005", so the result also proves that the
        // selection started on the current record.
        QTest::keyClick(d->grid(), Qt::Key_Down);
        // Key_Enter is the keypad's key, distinct from the Key_Return used in the other tests.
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
        // Sent from a zero timer so that Esc arrives after this callback has finished; with d as
        // context, the timer is dropped if the dialog is gone by then.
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
        // Taken before any key is pressed, so it shows only the ticks that came from the list
        // passed in.
        preticked = d->model()->checkedRows();
        // The cursor starts on the first row: Space ticks it; row 3 is unticked.
        QTest::keyClick(d->grid(), Qt::Key_Space);
        d->grid()->setCurrentIndex(d->model()->index(3, 0));
        QTest::keyClick(d->grid(), Qt::Key_Space);
        QTest::keyClick(d->grid(), Qt::Key_Return);
    });
    // "004, 002" is out of order and has a space, yet it ticks rows 1 and 3. Ticking row 0 and
    // unticking row 3 leaves 001 and 002, joined in list order by a bare comma.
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
        // Ticks everything first, so that cancelling has a changed choice to throw away.
        d->setAllChecked(true);
        QTest::keyClick(d->grid(), Qt::Key_Escape);
    });
    PesquisaLista(&src, "CODIGO", "Tipo de Evento", false, list);
    // The free function was called, not qtui, so this flag also shows that the call went through
    // the registered interface.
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
        // The column is looked up by its displayed title, so the test does not depend on the order
        // of the combo's entries.
        d->columnCombo()->setCurrentIndex(d->columnCombo()->findText("Nome"));
        QTest::keyClicks(d->textEdit(), "inexistente");
        // A failed search leaves the dialog open with a status text, so another text can be tried
        // in it.
        EXPECT_FALSE(d->findNext());
        status = d->statusLabel()->text();
        d->textEdit()->clear();
        // "MATUR" lies inside "Formatura", so this search matches in the middle of a word and
        // ignores case.
        QTest::keyClicks(d->textEdit(), "MATUR");
        auto* find = d->findChild<QPushButton*>();
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == "&Procurar")
                find = b;
        // Nothing else in the callback closes the dialog, so procura returns only because a hit
        // closes it.
        find->click();
    });
    qtui.procura(set.get());
    EXPECT_EQ("Nenhum registro encontrado.", status);
    EXPECT_EQ("005", code(*set));
}

TEST_F(PickDialogs, QuestionReturnsYesOrNoAndChoiceTheCaptionIndex) {
    using eventos::client::Button;
    using eventos::client::DialogType;
    // The accented caption is a UTF-8 literal, so it is decoded with fromUtf8 before it is
    // compared with the button's text.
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
    // The second caption, index 1, comes back as 11 and not as 1; callers have to allow for that
    // offset.
    EXPECT_EQ(11, qtui.choice("Qual?", DialogType::Warning, {"Primeiro", "Segundo"}));
    // Esc chooses no caption, and the result is mrNone, which differs from the value a caption
    // gives.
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
    qtui.setScreenLoader([&](const QString& c, const QVariantList& p) {
        gotCode = c;
        gotParams = p;
    });
    // The loader has run by the time loadBPL returns, so both captured values can be checked
    // directly.
    qtui.loadBPL("ORE03302", {"0001", "0000000001", "00"});
    EXPECT_EQ("ORE03302", gotCode);
    EXPECT_EQ(3, gotParams.size());

    // Without a loader, loadBPL first shows a message and then throws, so the callback has to
    // dismiss the box before SilentAbort can reach the test.
    qtui.setScreenLoader(nullptr);
    QString error;
    onModal([&](QWidget* w) {
        // A dialog of another type gives an empty text, which fails the check below and avoids
        // using a null pointer.
        error = qobject_cast<QMessageBox*>(w) ? qobject_cast<QMessageBox*>(w)->text() : "";
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_THROW(qtui.loadBPL("ORE09999", {}), eventos::client::SilentAbort);
    EXPECT_TRUE(error.contains("ORE09999")) << error.toStdString();
}

TEST_F(PickDialogs, ACodeColumnShowsItsTitleAndItsCodesWhole) {
    using eventos::dataset::FieldDef;
    // The code is four characters wide but its title "Código" has six, so a width taken from the
    // field size alone could cut the title.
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
    PickDialog dialog(&src, "Filial");
    dialog.show();
    // Lets the pending show and layout events run, so the widths read below are the ones on
    // screen.
    QApplication::processEvents();
    QTableView* grid = dialog.grid();
    const QFontMetrics fm = grid->fontMetrics();
    // Adds the space an item view keeps on both sides of a cell's text: with a style margin of 2,
    // 2 * (2 + 1) = 6 pixels.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    EXPECT_GE(grid->columnWidth(0), fm.horizontalAdvance(QStringLiteral("0001")) + margins);
    // Measured with the header's own font, which may differ from the grid's; the strict comparison
    // demands some room beyond the bare title.
    EXPECT_GT(grid->columnWidth(0),
              grid->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Código")));
    dialog.reject();
}
