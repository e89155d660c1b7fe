// The formatting bar over a rich-text editor.
#include "platform/widgets/formatpanel.h"
#include "widgets_test_support.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace eventos::widgets;
using namespace eventos::widgets::testing;

namespace {

// Drives the formatting bar and a QTextEdit in one window, then reads the outcome from the
// document's character and block formats. SetUp links the panel to the editor and leaves one whole
// line selected, so the first button clicks have text to work on, and shows the window active so
// that typed keys reach the editor. The tests act either through the panel's controls or through
// keys typed in the editor. The child widgets are held by plain pointers because the window owns
// and deletes them.
class FormatPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        panel = new TFormatPanel(&window);
        editor = new QTextEdit(&window);
        layout->addWidget(panel);
        layout->addWidget(editor);
        panel->setEditor(editor);
        editor->setPlainText("Primeira linha");
        editor->selectAll();
        showActive(&window);
    }
    // Has to stay above window: members are built in declaration order, and a QWidget cannot be
    // built before the QApplication.
    AppFirst appFirst;
    QWidget window;
    TFormatPanel* panel = nullptr;
    QTextEdit* editor = nullptr;
};

} // namespace

TEST_F(FormatPanel, EveryControlCarriesItsHint) {
    const std::pair<QWidget*, const char*> hints[] = {
        {panel->btnCopiar, "Copiar"},
        {panel->btnColar, "Colar"},
        {panel->btnVoltar, "Voltar"},
        {panel->cbxFonte, "Fonte"},
        {panel->cbxTamanho, "Tamanho"},
        {panel->btnNegrito, "Negrito"},
        {panel->btnItalico, "Itálico"},
        {panel->btnSublinhado, "Sublinhado"},
        {panel->btnEsquerda, "Alinhar à esquerda"},
        {panel->btnCentro, "Alinhar centralizado"},
        {panel->btnDireita, "Alinhar à direita"},
        {panel->btnMarcador, "Marcador"},
        {panel->btnCores, "Cores"},
    };
    for (const auto& [w, hint] : hints)
        EXPECT_EQ(QString::fromUtf8(hint), w->toolTip());
}

TEST_F(FormatPanel, ButtonsFormatTheSelectionAndFollowTheCursor) {
    panel->btnNegrito->click();
    panel->btnItalico->click();
    panel->btnCentro->click();
    panel->applyColor(QColor(200, 0, 0));
    QTextCursor c(editor->document());
    // A cursor without a selection reports the format of the character before it, here the first
    // "i" of "Primeira".
    c.setPosition(3);
    const QTextCharFormat f = c.charFormat();
    EXPECT_EQ(QFont::Bold, f.fontWeight());
    EXPECT_TRUE(f.fontItalic());
    EXPECT_FALSE(f.fontUnderline());
    EXPECT_EQ(QColor(200, 0, 0), f.foreground().color());
    EXPECT_TRUE(c.blockFormat().alignment() & Qt::AlignHCenter);
    editor->setTextCursor(c);
    EXPECT_TRUE(panel->btnNegrito->isChecked());
    EXPECT_TRUE(panel->btnCentro->isChecked());

    panel->btnMarcador->click();
    EXPECT_NE(nullptr, editor->textCursor().currentList());
    panel->btnMarcador->click();
    EXPECT_EQ(nullptr, editor->textCursor().currentList());

    // setTextCursor above dropped the selection, so the line is selected again for the size to
    // reach all of it.
    editor->selectAll();
    panel->cbxTamanho->setEditText("18");
    // setEditText changes only the text shown; textActivated is what a user's choice emits, so the
    // test emits it by hand.
    emit panel->cbxTamanho->textActivated("18");
    QTextCursor d(editor->document());
    d.setPosition(2);
    EXPECT_DOUBLE_EQ(18.0, d.charFormat().fontPointSize());
    panel->btnVoltar->click(); // undo the size
    QTextCursor e(editor->document());
    e.setPosition(2);
    // Asks only for "not 18", since fontPointSize gives 0 where a format sets no size.
    EXPECT_NE(18.0, e.charFormat().fontPointSize());
}

// Typing fast: a formatting key, the word, the key again. The word typed in
// between keeps the format and the text on either side stays plain; with the
// cursor inside a word the key formats that word, as its button does.
TEST_F(FormatPanel, AFormatKeyTypedAroundAWordFormatsJustThatWord) {
    struct {
        Qt::Key key;
        std::function<bool(const QTextCharFormat&)> on;
    } keys[] = {
        {Qt::Key_B, [](const auto& f) { return f.fontWeight() >= QFont::Bold; }},
        {Qt::Key_I, [](const auto& f) { return f.fontItalic(); }},
        {Qt::Key_U, [](const auto& f) { return f.fontUnderline(); }},
    };
    const auto formatAt = [this](int position) {
        QTextCursor c(editor->document());
        c.setPosition(position); // the format of the character before
        return c.charFormat();
    };
    for (const auto& k : keys) {
        editor->clear();
        // Each key's round starts from plain typing, whatever format the round before it left
        // behind.
        editor->setCurrentCharFormat(QTextCharFormat());
        QTest::keyClicks(editor, "x ");
        // The cursor stands after a space, outside any word, so the key may change only what is
        // typed next.
        QTest::keyClick(editor, k.key, Qt::ControlModifier);
        QTest::keyClicks(editor, "festa");
        // At the end of "festa" the same key must switch the format off for the coming text and
        // leave the finished word as it is.
        QTest::keyClick(editor, k.key, Qt::ControlModifier);
        QTest::keyClicks(editor, " y");
        // Stops here if the text differs, because every position below counts on these nine
        // characters.
        ASSERT_EQ(QStringLiteral("x festa y"), editor->toPlainText()) << k.key;
        EXPECT_FALSE(k.on(formatAt(1))) << k.key << " x";
        EXPECT_FALSE(k.on(formatAt(2))) << k.key << " space";
        // "festa" fills indexes 2 to 6, and formatAt looks one character back, so positions 3 to 7
        // cover its five letters.
        for (int i = 3; i <= 7; ++i)
            EXPECT_TRUE(k.on(formatAt(i))) << k.key << " festa, character " << i;
        EXPECT_FALSE(k.on(formatAt(8))) << k.key << " space after";
        EXPECT_FALSE(k.on(formatAt(9))) << k.key << " y";

        // Inside a word the key formats the whole word.
        QTextCursor c(editor->document());
        c.setPosition(5); // "x fe|sta y"
        editor->setTextCursor(c);
        // The word already carries the format, so this press takes it off all five letters without
        // any selection.
        QTest::keyClick(editor, k.key, Qt::ControlModifier);
        for (int i = 3; i <= 7; ++i)
            EXPECT_FALSE(k.on(formatAt(i))) << k.key << " undone, character " << i;
        EXPECT_EQ(QStringLiteral("x festa y"), editor->toPlainText()) << k.key;
    }
}
