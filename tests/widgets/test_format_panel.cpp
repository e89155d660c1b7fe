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

#include <gtest/gtest.h>

using namespace eventos::widgets;
using namespace eventos::widgets::testing;

namespace {

// Drives a formatting bar wired to a rich-text editor and checks the result in the document
// itself. SetUp puts both in one window, connects them with setEditor, then fills the editor and
// selects its text, so a click formats the whole line. The tests read formats back through
// separate cursors on the same document and compare button states with the cursor position.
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
    // Members are built in declaration order, so this must stay above window: a QWidget needs an
    // existing QApplication.
    AppFirst appFirst;
    // Parent of panel and editor, which are deleted with it; the raw pointers below own nothing.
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
    // charFormat() describes the character before the cursor, so position 3 reads the third
    // letter, the "i" of "Primeira".
    c.setPosition(3);
    const QTextCharFormat f = c.charFormat();
    EXPECT_EQ(QFont::Bold, f.fontWeight());
    EXPECT_TRUE(f.fontItalic());
    EXPECT_FALSE(f.fontUnderline());
    EXPECT_EQ(QColor(200, 0, 0), f.foreground().color());
    EXPECT_TRUE(c.blockFormat().alignment() & Qt::AlignHCenter);
    // Replaces the full selection with a bare cursor, so the checked states below come from the
    // text at that position.
    editor->setTextCursor(c);
    EXPECT_TRUE(panel->btnNegrito->isChecked());
    EXPECT_TRUE(panel->btnCentro->isChecked());

    panel->btnMarcador->click();
    EXPECT_NE(nullptr, editor->textCursor().currentList());
    panel->btnMarcador->click();
    EXPECT_EQ(nullptr, editor->textCursor().currentList());

    editor->selectAll();
    panel->cbxTamanho->setEditText("18");
    // setEditText does not emit textActivated, so the user's confirmation is emitted by hand.
    emit panel->cbxTamanho->textActivated("18");
    QTextCursor d(editor->document());
    d.setPosition(2);
    EXPECT_DOUBLE_EQ(18.0, d.charFormat().fontPointSize());
    panel->btnVoltar->click(); // undo the size
    QTextCursor e(editor->document());
    e.setPosition(2);
    EXPECT_NE(18.0, e.charFormat().fontPointSize());
}
