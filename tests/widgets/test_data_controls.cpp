// Data-aware edits, the masked edit, the number edit and the navigator, typed
// into as a user would.
#include "platform/client/abort.h"
#include "platform/client/scripted_ui.h"
#include "platform/dataset/packet.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/dbgrid.h"
#include "widgets_test_support.h"

#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace eventos::widgets;
using namespace eventos::widgets::testing;
using eventos::client::ScriptedUi;
using eventos::dataset::DataSet;
using eventos::dataset::DataSource;
using eventos::dataset::FieldDef;
using eventos::dataset::State;

namespace {

// A window with a bound edit and a plain edit to tab to.
class BoundEdit : public ::testing::Test {
  protected:
    // The set opens on its first record, and the data source is given before the field name.
    // Processing events at the end lets the focus settle, so the tests start with the edit active.
    void SetUp() override {
        app();
        set = makeTypes();
        src = std::make_unique<DataSource>(set.get());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new TDBEdit(window.get());
        edit->setDataSource(src.get());
        edit->setDataField("NOME");
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        showActive(window.get());
        edit->setFocus();
        QApplication::processEvents();
    }
    void typeInto(QWidget* w, const QString& text) {
        w->setFocus();
        QTest::keyClicks(w, text);
    }
    // Members are destroyed in reverse order, so the window and its edit go while the source and
    // the set they are bound to still exist.
    std::unique_ptr<DataSet> set;
    std::unique_ptr<DataSource> src;
    std::unique_ptr<QWidget> window;
    TDBEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(BoundEdit, ShowsTheCurrentRecordAndFollowsMoves) {
    EXPECT_EQ("Casamento", edit->text());
    set->next();
    EXPECT_EQ("Aniversário", edit->text());
    // The limit comes from the size of the bound field, not from a call in the fixture.
    EXPECT_EQ(30, edit->maxLength());
}

TEST_F(BoundEdit, TypingIntoABrowsingSetPutsItIntoEdit) {
    // A precondition: without it, the Edit state below could be left over from the set-up and
    // prove nothing.
    ASSERT_EQ(State::Browse, set->state());
    edit->selectAll();
    QTest::keyClicks(edit, "Noivado");
    EXPECT_EQ(State::Edit, set->state());
    EXPECT_EQ("Noivado", edit->text());
}

TEST_F(BoundEdit, WritesTheTypedTextBeforeBeforePostRuns) {
    QString seenInBeforePost;
    // The handler reads the field, not the edit, so it sees "Noivado" only if the pending text was
    // written before it ran.
    set->beforePost = [&](DataSet& s) { seenInBeforePost = s.fieldByName("NOME").asString(); };
    edit->selectAll();
    QTest::keyClicks(edit, "Noivado");
    // The focus is still in the edit: the post itself asks for the pending text.
    set->post();
    EXPECT_EQ("Noivado", seenInBeforePost);
    EXPECT_EQ("Noivado", set->fieldByName("NOME").asString());
}

TEST_F(BoundEdit, LeavingTheEditWritesTheFieldWithoutPosting) {
    edit->selectAll();
    QTest::keyClicks(edit, "Noivado");
    other->setFocus();
    QApplication::processEvents();
    // Leaving writes the value into the record being edited; the set stays in Edit, so a cancel
    // could still drop it.
    EXPECT_EQ(State::Edit, set->state());
    EXPECT_EQ("Noivado", set->fieldByName("NOME").asString());
}

TEST_F(BoundEdit, WithoutAutoEditTypingIsRefused) {
    // With autoEdit off, a key may not start an edit on a browsing set. It is then dropped
    // entirely, so the edit never shows text the record does not hold.
    src->autoEdit = false;
    QTest::keyClicks(edit, "zz");
    EXPECT_EQ(State::Browse, set->state());
    EXPECT_EQ("Casamento", edit->text());
}

TEST_F(BoundEdit, UpperCaseEditStoresUpperCaseWithinTheFieldSize) {
    // Binding to another field also replaces the limit: 30 for NOME becomes 3 for CODIGO.
    edit->setDataField("CODIGO");
    edit->setUpperCase(true);
    EXPECT_EQ(3, edit->maxLength());
    edit->selectAll();
    // The selection is replaced by a, b and c in upper case; d would be the fourth character and
    // is refused.
    QTest::keyClicks(edit, "abcd");
    EXPECT_EQ("ABC", edit->text());
    other->setFocus();
    EXPECT_EQ("ABC", set->fieldByName("CODIGO").asString());
}

namespace {

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units

// A title of at most 100 characters, counted as the database counts them.
class TitleEdit : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        set = std::make_unique<DataSet>(
            "cdsTitulo", QList<FieldDef>{FieldDef::string("TITULO", 100, "Título")});
        set->createDataSet();
        // Append and post leave one record with no title in a browsing set, so the tests begin
        // with an empty edit and typing starts the edit.
        set->append();
        set->post();
        src = std::make_unique<DataSource>(set.get());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new TDBEdit(window.get());
        edit->setDataSource(src.get());
        edit->setDataField("TITULO");
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        showActive(window.get());
        edit->setFocus();
        QApplication::processEvents();
    }
    // Reads the field after moving the focus away, since leaving the edit is what writes it. The
    // focus is in other afterwards, so a test that goes on typing has to set it back first.
    QString stored() {
        other->setFocus();
        QApplication::processEvents();
        return set->fieldByName("TITULO").asString();
    }
    std::unique_ptr<DataSet> set;
    std::unique_ptr<DataSource> src;
    std::unique_ptr<QWidget> window;
    TDBEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(TitleEdit, AHundredCharactersWithAnEmojiAreTypedWholeAndTheNextIsRefused) {
    EXPECT_EQ(100, edit->maxLength());
    // This is 100 characters but 101 UTF-16 units, so a limit counted in QString units would
    // refuse the emoji.
    typeCharacters(QString(99, 'a') + kEmoji);
    EXPECT_EQ(QString(99, 'a') + kEmoji, edit->text());
    // The spy is created after the accepted typing, so it counts only what the two refused
    // characters cause.
    QSignalSpy edits(edit, &QLineEdit::textEdited);
    typeCharacters("b" + kEmoji);
    EXPECT_EQ(QString(99, 'a') + kEmoji, edit->text());
    EXPECT_EQ(0, edits.count()); // a refused key changes nothing
    const QString title = stored();
    EXPECT_EQ(QString(99, 'a') + kEmoji, title);
    EXPECT_EQ(100, eventos::dataset::textLength(title));
    // A selected character makes room for one more.
    edit->setFocus();
    // One "a" goes and one emoji comes, so the title still has 100 characters although it now
    // takes 102 units.
    edit->setSelection(0, 1);
    typeCharacters(kEmoji);
    EXPECT_EQ(kEmoji + QString(98, 'a') + kEmoji, edit->text());
}

TEST_F(TitleEdit, APastedOrSetTextKeepsWhatFitsCutAtACharacterBoundary) {
    // Each case fills the edit with before, pastes at cursor and expects after. The cursor is not
    // used by the selection case, which is recognised by its name.
    struct Case {
        const char* name;
        QString before;
        int cursor;
        QString pasted;
        QString after;
    };
    const QString e2 = kEmoji + kEmoji;
    // What fits is the limit less the characters kept. In the third case 90 letters leave room for
    // 10 of the 20 emojis, which is e2 five times. In the second the "x" takes the last place and
    // the emoji is dropped whole, not split into half a pair.
    const QList<Case> cases = {
        {"an emoji as the last character", QString(99, 'a'), 99, kEmoji + "x",
         QString(99, 'a') + kEmoji},
        {"no half emoji at the limit", QString(99, 'a'), 99, "x" + kEmoji, QString(99, 'a') + "x"},
        {"emojis into the middle", QString(90, 'a'), 10, e2.repeated(10),
         QString(10, 'a') + e2.repeated(5) + QString(80, 'a')},
        {"over a selection", QString(100, 'a'), 100, e2, QString(99, 'a') + kEmoji},
        {"into a full title", QString(99, 'a') + kEmoji, 0, "xyz", QString(99, 'a') + kEmoji},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // stored() left the focus in the other edit at the end of the previous round.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        edit->insert(c.before);
        // Selecting the last "a" of a full title makes room for one character, so the first of the
        // two emojis goes in.
        if (QString(c.name) == "over a selection")
            edit->setSelection(99, 1);
        else
            edit->setCursorPosition(c.cursor);
        QApplication::clipboard()->setText(c.pasted);
        QSignalSpy edits(edit, &QLineEdit::textEdited);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.after, edit->text());
        // A paste counts as one change however many characters it brings.
        EXPECT_EQ(c.after == c.before ? 0 : 1, edits.count()); // no change when nothing fits
        EXPECT_EQ(c.after, stored());
    }
    // A text set by the program is held to the limit too.
    edit->setText(QString(99, 'b') + e2);
    EXPECT_EQ(QString(99, 'b') + kEmoji, edit->text());
}

TEST_F(BoundEdit, AFailingExitCheckKeepsTheFocusInTheEdit) {
    ScriptedUi ui;
    ui.expectError("Nome inválido.");
    int checks = 0;
    edit->onExit = [&] {
        ++checks;
        EXPECT_EQ("X", set->fieldByName("NOME").asString()); // written before the check
        eventos::client::MensErro("Nome inválido.");
    };
    edit->selectAll();
    QTest::keyClicks(edit, "X");
    other->setFocus();
    // Lets anything posted by the focus change run before the result is judged.
    QApplication::processEvents();
    // One check only: handing the focus back must not run the exit check a second time, which
    // would also show a second message.
    EXPECT_EQ(1, checks);
    EXPECT_TRUE(edit->hasFocus());
    ui.verify();
}

TEST(ExitChecks, HidingThePageOrClosingTheWindowRunsNoExitCheck) {
    app();
    ScriptedUi ui; // nothing scripted: any message fails the test
    auto set = makeTypes();
    DataSource src(set.get());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* page = new QWidget(&window);
    auto* pageLayout = new QVBoxLayout(page);
    auto* edit = new TDBEdit(page);
    edit->setDataSource(&src);
    edit->setDataField("NOME");
    pageLayout->addWidget(edit);
    auto* other = new QLineEdit(&window);
    layout->addWidget(page);
    layout->addWidget(other);
    int checks = 0;
    // The handler would fail if it ran, so a wrongly started check is seen both in the counter and
    // as an unscripted message.
    edit->onExit = [&] {
        ++checks;
        eventos::client::MensErro("Nome inválido.");
    };
    showActive(&window);
    edit->setFocus();
    page->hide(); // the focus moves on by itself
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(0, checks);
    ui.verify();
}

TEST(ExitChecks, AClickOnTheWindowFrameHandsTheFocusBackWithoutEnterOrExit) {
    app();
    ScriptedUi ui; // nothing scripted: any message fails the test
    auto set = makeTypes();
    DataSource src(set.get());
    // The frame takes the focus on a click, as an MDI sub-window does; the
    // label stands for its title bar.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* frame = new QWidget(&window);
    // The label itself takes no focus, so a click on it makes Qt look up the parent chain, where
    // the frame accepts it.
    frame->setFocusPolicy(Qt::StrongFocus);
    auto* frameLayout = new QVBoxLayout(frame);
    auto* title = new QLabel(QStringLiteral("Título"), frame);
    frameLayout->addWidget(title);
    auto* dbEdit = new TDBEdit(frame);
    dbEdit->setDataSource(&src);
    dbEdit->setDataField("NOME");
    auto* maskEdit = new TMaskEdit(frame);
    auto* numberEdit = new TNumberEdit(frame);
    auto* grid = new TDBGrid(frame);
    grid->setDataSource(&src);
    auto* other = new QLineEdit(frame);
    for (QWidget* w : std::initializer_list<QWidget*>{dbEdit, maskEdit, numberEdit, grid, other})
        frameLayout->addWidget(w);
    layout->addWidget(frame);
    int enters = 0;
    int exits = 0;
    // Off while the focus is moved into place and during the click on the frame, on only for the
    // move that has to be refused.
    bool failing = false;
    dbEdit->onEnter = [&] { ++enters; };
    dbEdit->onExit = [&] {
        ++exits;
        if (failing)
            eventos::client::MensErro("Nome inválido.");
    };
    maskEdit->onEnter = [&] { ++enters; };
    maskEdit->onExit = [&] {
        ++exits;
        if (failing)
            eventos::client::MensErro("Filial deve ser informada.");
    };
    // No enter handler is set for this control, which is why its row in the table expects 0
    // enters.
    numberEdit->onExit = [&] {
        ++exits;
        if (failing)
            eventos::client::MensErro("Valor inválido.");
    };
    grid->onEnter = [&](TDBGrid&) { ++enters; };
    grid->onExit = [&](TDBGrid&) {
        ++exits;
        if (failing)
            eventos::client::MensErro("Linha inválida.");
    };
    showActive(&window);
    struct {
        const char* name;
        QWidget* control;
        int entersOnTab; // the control's enter reaction, run once when tabbed into
    } cases[] = {{"data edit", dbEdit, 1},
                 {"mask edit", maskEdit, 1},
                 {"number edit", numberEdit, 0},
                 {"grid", grid, 1}};
    for (const auto& c : cases) {
        // Starting from the plain edit makes each control be entered afresh. The control of the
        // previous round is left here too, which passes because failing is off.
        other->setFocus(Qt::TabFocusReason);
        // Reset after that move, so an exit run for the previous control is not counted for this
        // one.
        enters = exits = 0;
        c.control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(c.control->hasFocus()) << c.name;
        EXPECT_EQ(c.entersOnTab, enters) << c.name;
        // The focus goes to the frame and comes back; a control that took this for leaving would
        // run its exit handler.
        QTest::mouseClick(title, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(c.control->hasFocus()) << c.name;
        EXPECT_EQ(c.entersOnTab, enters) << c.name; // handed back: no new entry
        EXPECT_EQ(0, exits) << c.name;
        // Going on to another control still checks, and the check still holds.
        ui.expectError();
        failing = true;
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        failing = false;
        // Exactly one exit: the click on the frame added none, and neither did the return of the
        // focus.
        EXPECT_EQ(1, exits) << c.name;
        EXPECT_TRUE(c.control->hasFocus()) << c.name;
    }
    ui.verify();
}

TEST(RichEdit, TypingStartsAnEditAndThePostStoresTheDocument) {
    app();
    DataSet set("cdsObsExt", {FieldDef::string("NRORCAEVENTO", 10), FieldDef::blob("TXOBS")});
    set.createDataSet();
    set.append();
    set.fieldByName("NRORCAEVENTO").setAsString("0000000001");
    // The field holds markup while the memo shows its text, so the checks below compare against
    // "Inicial" without the tags.
    set.fieldByName("TXOBS").setAsBytes("<p>Inicial</p>");
    set.post();
    DataSource src(&set);
    QWidget window;
    auto* memo = new TDBRichEdit(&window);
    memo->setDataSource(&src);
    memo->setDataField("TXOBS");
    showActive(&window);
    memo->setFocus();
    EXPECT_EQ("Inicial", memo->toPlainText());
    EXPECT_TRUE(memo->hasText());
    // Without this the typed text would go in at the start, ahead of "Inicial".
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " e final");
    EXPECT_EQ(State::Edit, set.state());
    // The focus is still in the memo, so the post has to collect the pending document itself.
    set.post();
    const QString stored = QString::fromUtf8(set.fieldByName("TXOBS").asBytes());
    // Only the text is looked for, because the stored document carries markup around it.
    EXPECT_TRUE(stored.contains("Inicial e final")) << stored.toStdString();
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    EXPECT_FALSE(memo->hasText());
    set.post();
    // An emptied memo is stored as null and not as a document without text, so "no text" has a
    // single form in the record.
    EXPECT_TRUE(set.fieldByName("TXOBS").isNull());
}

TEST(MaskEdit, TextLeavesOutLiteralsAndKeepsBlanks) {
    app();
    // With 0 in the middle part of the mask Text() drops the literals, with 1 it keeps them:
    // "1230" against "08:45". Missing input counts as blanks, "12" giving "12  ", but with nothing
    // typed at all Text() is empty and not four blanks. The > turns letters into capitals, so
    // "ab1" becomes "AB1 ".
    struct {
        const char* mask;
        const char* typed;
        const char* text;
        const char* editText;
    } cases[] = {
        {"99:99;0; ", "1230", "1230", "12:30"},  {"99:99;0; ", "12", "12  ", "12:  "},
        {"99:99;0; ", "", "", "  :  "},          {">aaaa;0; ", "ab1", "AB1 ", "AB1 "},
        {"99:99;1; ", "0845", "08:45", "08:45"}, {">LL;0;_", "sp", "SP", "SP"},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* edit = new TMaskEdit(&window);
        edit->setEditMask(QString::fromUtf8(c.mask));
        showActive(&window);
        edit->setFocus();
        // Typing has to begin at the first input position, wherever taking the focus put the
        // cursor.
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(QString::fromUtf8(c.text), edit->Text()) << c.mask << " " << c.typed;
        EXPECT_EQ(QString::fromUtf8(c.editText), edit->editText()) << c.mask << " " << c.typed;
    }
}

TEST(MaskEdit, SetValueFillsTheInputPositions) {
    app();
    TMaskEdit edit;
    edit.setEditMask("99:99;0; ");
    // The four characters are spread over the input positions around the colon, which the mask
    // supplies.
    edit.setValue("0830");
    EXPECT_EQ("0830", edit.Text());
    EXPECT_EQ("08:30", edit.editText());
    edit.setValue("");
    EXPECT_EQ("", edit.Text());
    // The translation drops the middle part, which Qt's masks do not have, and keeps the blank
    // character at the end. 0 becomes 9 and A becomes N.
    EXPECT_EQ("99:99; ", TMaskEdit::toQtMask("00:00;0; "));
    EXPECT_EQ(">NNNN; ", TMaskEdit::toQtMask(">AAAA;0; "));
}

TEST(NumberEdit, SetNumberShowsTheEditsDecimalsWithTheDecimalComma) {
    app();
    // Halves round away from zero: 2.5 gives 3 and -1.0005 gives -1,001. The double nearest 2.675
    // lies slightly below it, so rounding its exact binary value would give 2,67, not 2,68. A
    // value that rounds to zero loses its minus sign, as -0.001 shows.
    struct {
        int decimals;
        bool thousands;
        double value;
        const char* shown;
    } cases[] = {
        {2, false, 2.675, "2,68"},
        {2, false, 1234.5, "1234,50"},
        {0, false, 2.5, "3"},
        {3, false, -1.0005, "-1,001"},
        {2, false, -0.001, "0,00"},
        {2, false, 0, "0,00"},
        {2, true, 1234567.891, "1.234.567,89"},
    };
    for (const auto& c : cases) {
        TNumberEdit edit;
        edit.setDecimals(c.decimals);
        edit.setThousands(c.thousands);
        edit.SetNumber(c.value);
        EXPECT_EQ(QString::fromUtf8(c.shown), edit.text()) << c.value;
    }
}

TEST(NumberEdit, AcceptsDigitsOneCommaAndALeadingMinus) {
    app();
    // In "12a,3,4" the letter and the second comma are dropped, leaving 12,34. A typed point
    // becomes the comma. With no decimals the comma is refused but the digits go on, so "7,5"
    // reads 75. A minus counts only at the start, so "1-2" gives 12.
    struct {
        int decimals;
        const char* typed;
        const char* shown;
        double number;
    } cases[] = {
        {2, "12a,3,4", "12,34", 12.34},
        {2, "-5.5", "-5,5", -5.5},
        {0, "7,5", "75", 75},
        {2, "1-2", "12", 12},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* edit = new TNumberEdit(&window);
        // Set before typing, since the number of decimals decides whether a comma is accepted.
        edit->setDecimals(c.decimals);
        showActive(&window);
        edit->setFocus();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(QString::fromUtf8(c.shown), edit->text()) << c.typed;
        EXPECT_DOUBLE_EQ(c.number, edit->Number()) << c.typed;
    }
}

TEST(Navigator, MovesTheSetThenReportsTheClick) {
    app();
    auto set = makeTypes();
    DataSource src(set.get());
    TDBNavigator nav;
    nav.setDataSource(&src);
    QList<int> rowsAtClick;
    // The row is read when the signal arrives. If it came before the move, the list would be 0, 1,
    // 4, 3 and not 1, 4, 3, 0.
    QObject::connect(&nav, &TDBNavigator::clicked, [&] { rowsAtClick << set->recNo(); });
    // On the first record there is nothing before it, so Prior is off; Next is off in the same way
    // after Last.
    EXPECT_FALSE(nav.button(TDBNavigator::Button::Prior)->isEnabled());
    nav.button(TDBNavigator::Button::Next)->click();
    nav.button(TDBNavigator::Button::Last)->click();
    EXPECT_FALSE(nav.button(TDBNavigator::Button::Next)->isEnabled());
    nav.button(TDBNavigator::Button::Prior)->click();
    nav.button(TDBNavigator::Button::First)->click();
    EXPECT_EQ((QList<int>{1, 4, 3, 0}), rowsAtClick);
}

// A failed exit check puts the focus back where it was: the user never left
// the control, so its enter handler (which may save the value entered with)
// does not run again, whether the guard hands the focus back or the check
// itself moves it there before failing; the control the focus had gone to is
// neither entered nor left.
TEST(ExitChecks, AFailedExitCheckHandsTheFocusBackWithoutEnteringAgain) {
    app();
    ScriptedUi ui;
    auto set = makeTypes();
    DataSource src(set.get());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* dbEdit = new TDBEdit(&window);
    dbEdit->setDataSource(&src);
    dbEdit->setDataField("NOME");
    auto* maskEdit = new TMaskEdit(&window);
    auto* grid = new TDBGrid(&window);
    grid->setDataSource(&src);
    auto* next = new TDBEdit(&window);
    next->setDataSource(&src);
    next->setDataField("CODIGO");
    for (QWidget* w : std::initializer_list<QWidget*>{dbEdit, maskEdit, grid, next})
        layout->addWidget(w);
    bool failing = false;
    bool focusInCheck = false;
    int enters = 0, nextEnters = 0, nextExits = 0;
    QString enteredWith;
    // Shared by the three exit handlers and does nothing until failing is set. With focusInCheck
    // it moves the focus back first and raises the message afterwards, so the guard finds the
    // focus already in the control.
    auto check = [&](QWidget* control, const char* text) {
        if (!failing)
            return;
        if (focusInCheck)
            control->setFocus(Qt::OtherFocusReason);
        eventos::client::MensErro(QString::fromUtf8(text));
    };
    dbEdit->onEnter = [&] {
        ++enters;
        // Remembers the text at entry. A second, unwanted entry after the refusal would replace it
        // with "Rejeitado", which the last check of the loop would notice.
        enteredWith = dbEdit->text();
    };
    dbEdit->onExit = [&] { check(dbEdit, "Nome inválido."); };
    maskEdit->onEnter = [&] { ++enters; };
    maskEdit->onExit = [&] { check(maskEdit, "Filial deve ser informada."); };
    grid->onEnter = [&](TDBGrid&) { ++enters; };
    grid->onExit = [&](TDBGrid&) { check(grid, "Linha inválida."); };
    next->onEnter = [&] { ++nextEnters; };
    next->onExit = [&] { ++nextExits; };
    showActive(&window);
    // Each control goes through both ways back: first the guard returns the focus, then the check
    // does so itself.
    for (bool inCheck : {false, true}) {
        for (QWidget* control : std::initializer_list<QWidget*>{dbEdit, maskEdit, grid}) {
            const std::string name =
                control->metaObject()->className() + std::string(inCheck ? " (check)" : "");
            failing = false;
            focusInCheck = inCheck;
            // Drops the "Rejeitado" left by the data edit's round, so the record shows "Casamento"
            // again when that edit is next entered.
            set->cancel();
            // Going by way of next guarantees a real entry, even if the control still had the
            // focus from before.
            next->setFocus(Qt::TabFocusReason);
            control->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(control->hasFocus()) << name;
            // The moves above ran handlers of their own; only what the refused exit causes is to
            // be counted.
            enters = nextEnters = nextExits = 0;
            if (control == dbEdit) {
                ASSERT_EQ("Casamento", enteredWith.toStdString());
                dbEdit->selectAll();
                QTest::keyClicks(dbEdit, "Rejeitado");
            }
            failing = true;
            ui.expectError();
            // The focus does reach next for a moment, yet neither of its handlers may run, because
            // the move is taken back.
            next->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            failing = false;
            EXPECT_TRUE(control->hasFocus()) << name;
            EXPECT_EQ(0, enters) << name;
            EXPECT_EQ(0, nextEnters) << name;
            EXPECT_EQ(0, nextExits) << name;
            EXPECT_EQ("Casamento", enteredWith.toStdString()) << name;
        }
    }
    ui.verify();
}

// The edit's key hook sees every key first; true drops it, as does a hook that fails.
TEST_F(BoundEdit, TheKeyHookFiltersTheTypedKeys) {
    ScriptedUi ui;
    ui.expectError("Letra inválida.");
    // The hook decides by the key's text: "!" raises the message, the two signs return true, and
    // anything else goes on to the edit.
    edit->onKeyPress = [](QKeyEvent* e) {
        if (e->text() == "!")
            eventos::client::MensErro("Letra inválida.");
        return e->text() == "+" || e->text() == "-";
    };
    edit->selectAll();
    // The keys +, - and ! fall out and B, o, d, a and s remain. The selected old text is replaced
    // by the first key that gets through.
    QTest::keyClicks(edit, "Bo+d-a!s");
    EXPECT_EQ("Bodas", edit->text());
    EXPECT_EQ(State::Edit, set->state());
    // A set left untouched by dropped keys is not put into edit.
    set->cancel();
    edit->selectAll();
    QTest::keyClicks(edit, "+-");
    EXPECT_EQ(State::Browse, set->state());
    EXPECT_EQ("Casamento", edit->text());
    ui.verify();
}

// A new order moves the current record without a data change: the buttons
// follow its new place.
TEST(Navigator, ButtonsFollowTheCurrentRecordInANewOrder) {
    app();
    auto set = makeTypes(); // 001 Casamento ... 005 Formatura
    DataSource src(set.get());
    TDBNavigator nav;
    nav.setDataSource(&src);
    // Gives the four buttons as digits in the order First, Prior, Next, Last: "0011" on the first
    // record, "1100" on the last, "1111" in between.
    auto enabled = [&] {
        QString s;
        for (auto b : {TDBNavigator::Button::First, TDBNavigator::Button::Prior,
                       TDBNavigator::Button::Next, TDBNavigator::Button::Last})
            s += nav.button(b)->isEnabled() ? '1' : '0';
        return s.toStdString();
    };
    // The steps build on each other, each starting in the order the previous one left. In the
    // second step 001 is found as the first record by code, and sorting by NOME makes it the
    // fourth, so First and Prior have to come on.
    struct {
        const char* order;
        const char* code;
        const char* expected;
    } steps[] = {
        {.order = "", .code = "001", .expected = "0011"},
        {.order = "NOME", .code = "001", .expected = "1111"}, // Casamento is the fourth
        {.order = "NOME", .code = "002", .expected = "0011"}, // Aniversário the first
        {.order = "", .code = "002", .expected = "1111"},
        {.order = "", .code = "005", .expected = "1100"},
        {.order = "NOME", .code = "005", .expected = "1100"}, // Formatura stays the last
        {.order = "CODIGO", .code = "003", .expected = "1111"},
    };
    for (const auto& s : steps) {
        // The record is found before the order changes, so the new order is the last thing that
        // can move it. Done the other way round, locate would refresh the buttons and hide a
        // missed update.
        ASSERT_TRUE(set->locate("CODIGO", {QString::fromLatin1(s.code)}));
        set->setIndexFieldNames(QString::fromLatin1(s.order));
        EXPECT_EQ(s.expected, enabled()) << s.order << " " << s.code;
    }
}
