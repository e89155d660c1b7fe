/*
 * Builds a row of formatting controls and ties it to one QTextEdit at a time. setEditor makes the
 * panel an event filter of the editor and stores it in a property there, so buttonForKey can find
 * the panel from the editor alone. A format button and its key both end in the button's clicked
 * handler, which changes the text through mergeFormat, setAlignment or toggleBullets. These then
 * call followCursor, which sets the controls from the text; it also runs on the editor's cursor
 * and format signals.
 */
#include "platform/widgets/formatpanel.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

namespace eventos::widgets {

namespace {

// The button takes no focus, so a click leaves the focus and the selection in the text. A
// checkable button has already flipped when clicked is emitted, which is why the handlers can use
// the signal's bool as the wanted state.
QToolButton* makeButton(QWidget* parent, const char* name, const QString& text, const QString& hint,
                        bool checkable = false) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The handlers are connected once and read editor_ at the moment of the click, so another editor
// needs no new button connections. The panel ends up disabled and stays so until setEditor gets an
// editor.
TFormatPanel::TFormatPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    btnCopiar = makeButton(this, "btnCopiar", QStringLiteral("Copiar"), QStringLiteral("Copiar"));
    btnColar = makeButton(this, "btnColar", QStringLiteral("Colar"), QStringLiteral("Colar"));
    btnVoltar = makeButton(this, "btnVoltar", QStringLiteral("Voltar"), QStringLiteral("Voltar"));
    cbxFonte = new QFontComboBox(this);
    cbxFonte->setObjectName(QStringLiteral("cbxFonte"));
    cbxFonte->setToolTip(QStringLiteral("Fonte"));
    cbxTamanho = new QComboBox(this);
    cbxTamanho->setObjectName(QStringLiteral("cbxTamanho"));
    cbxTamanho->setToolTip(QStringLiteral("Tamanho"));
    // Sizes outside the list can be typed too; the handler of textActivated turns the text into a
    // number.
    cbxTamanho->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbxTamanho->addItem(QString::number(s));
    btnNegrito =
        makeButton(this, "btnNegrito", QStringLiteral("N"), QStringLiteral("Negrito"), true);
    btnItalico =
        makeButton(this, "btnItalico", QStringLiteral("I"), QStringLiteral("Itálico"), true);
    btnSublinhado =
        makeButton(this, "btnSublinhado", QStringLiteral("S"), QStringLiteral("Sublinhado"), true);
    btnEsquerda = makeButton(this, "btnEsquerda", QStringLiteral("≡◂"),
                             QStringLiteral("Alinhar à esquerda"), true);
    btnCentro = makeButton(this, "btnCentro", QStringLiteral("≡"),
                           QStringLiteral("Alinhar centralizado"), true);
    btnDireita = makeButton(this, "btnDireita", QStringLiteral("▸≡"),
                            QStringLiteral("Alinhar à direita"), true);
    btnMarcador =
        makeButton(this, "btnMarcador", QStringLiteral("•"), QStringLiteral("Marcador"), true);
    btnCores = makeButton(this, "btnCores", QStringLiteral("Cor"), QStringLiteral("Cores"));
    // font() gives a copy, so each changed font has to be set on its button again.
    QFont bold = btnNegrito->font();
    bold.setBold(true);
    btnNegrito->setFont(bold);
    QFont italic = btnItalico->font();
    italic.setItalic(true);
    btnItalico->setFont(italic);
    QFont under = btnSublinhado->font();
    under.setUnderline(true);
    btnSublinhado->setFont(under);
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnCopiar, btnColar, btnVoltar, cbxFonte, cbxTamanho, btnNegrito, btnItalico,
             btnSublinhado, btnEsquerda, btnCentro, btnDireita, btnMarcador, btnCores})
        layout->addWidget(w);
    layout->addStretch(1);

    connect(btnCopiar, &QToolButton::clicked, this, [this] {
        if (editor_)
            editor_->copy();
    });
    connect(btnColar, &QToolButton::clicked, this, [this] {
        if (editor_)
            editor_->paste();
    });
    connect(btnVoltar, &QToolButton::clicked, this, [this] {
        if (editor_)
            editor_->undo();
    });
    connect(cbxFonte, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        QTextCharFormat fmt;
        fmt.setFontFamilies({f.family()});
        mergeFormat(fmt);
    });
    // textActivated comes from the user's choice only, not from setEditText. Text that is no
    // number, or a size of 0 or less, leaves the document as it is: "13.5" is applied, "abc" and
    // "0" are dropped.
    connect(cbxTamanho, &QComboBox::textActivated, this, [this](const QString& t) {
        bool ok = false;
        const double size = t.toDouble(&ok);
        if (!ok || size <= 0)
            return;
        QTextCharFormat fmt;
        fmt.setFontPointSize(size);
        mergeFormat(fmt);
    });
    connect(btnNegrito, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(fmt);
    });
    connect(btnItalico, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontItalic(on);
        mergeFormat(fmt);
    });
    connect(btnSublinhado, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontUnderline(on);
        mergeFormat(fmt);
    });
    connect(btnEsquerda, &QToolButton::clicked, this, [this] { setAlignment(Qt::AlignLeft); });
    connect(btnCentro, &QToolButton::clicked, this, [this] { setAlignment(Qt::AlignHCenter); });
    connect(btnDireita, &QToolButton::clicked, this, [this] { setAlignment(Qt::AlignRight); });
    connect(btnMarcador, &QToolButton::clicked, this, [this] { toggleBullets(); });
    connect(btnCores, &QToolButton::clicked, this, [this] {
        if (!editor_)
            return;
        const QColor c =
            QColorDialog::getColor(editor_->textColor(), this, QStringLiteral("Cores"));
        // A cancelled dialog gives an invalid colour. The dialog runs its own event loop, during
        // which the editor may go away; mergeFormat tests editor_ again.
        if (c.isValid())
            applyColor(c);
    });
    setEnabled(false);
}

namespace {

// The editor's format bar, for the keys that press its buttons.
const char* const kPanelProperty = "eventos.formatPanel";

// Letters or digits on both sides of the cursor, within its paragraph.
bool insideWord(const QTextCursor& cursor) {
    const QString text = cursor.block().text();
    const int at = cursor.positionInBlock();
    const auto word = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    // In "bom dia", position 1 has b and o at its sides and is inside a word; position 3 has a
    // space after it and is not. The two range tests come first because at - 1 and at must both be
    // valid indexes.
    return at > 0 && at < text.size() && word(text.at(at - 1)) && word(text.at(at));
}

} // namespace

QToolButton* TFormatPanel::buttonForKey(const QObject* editor, const QKeyEvent* event) {
    if (!editor || !event)
        return nullptr;
    auto* panel = qobject_cast<TFormatPanel*>(editor->property(kPanelProperty).value<QObject*>());
    if (!panel || panel->editor_ != editor || panel->editor_->isReadOnly() || !panel->isEnabled())
        return nullptr;
    Qt::KeyboardModifiers mods = event->modifiers();
    // The keypad flag says only where the key sits and would spoil the exact comparison.
    // Ctrl+Shift+B still fails it, as Shift remains set.
    mods.setFlag(Qt::KeypadModifier, false);
    if (mods != Qt::ControlModifier)
        return nullptr;
    switch (event->key()) {
    case Qt::Key_B:
        return panel->btnNegrito;
    case Qt::Key_I:
        return panel->btnItalico;
    case Qt::Key_U:
        return panel->btnSublinhado;
    default:
        return nullptr;
    }
}

// A key arrives twice, first as ShortcutOverride and then as KeyPress. Accepting the first claims
// the key before a window shortcut can run; the click waits for the second, so that one press
// toggles once.
bool TFormatPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (QToolButton* button = buttonForKey(watched, ke)) {
            // As its button, in one step: the editor's own Ctrl+I/U never run.
            if (event->type() == QEvent::KeyPress)
                button->click();
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The old editor loses its connections, filter and property before the new one is taken, so two
// editors never drive the same buttons. Passing the same editor again leaves no double
// connections, and nullptr detaches and disables the panel.
void TFormatPanel::setEditor(QTextEdit* editor) {
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    if (editor_) {
        editor_->removeEventFilter(this);
        editor_->setProperty(kPanelProperty, QVariant());
    }
    editor_ = editor;
    setEnabled(editor_ != nullptr);
    if (!editor_)
        return;
    editor_->setProperty(kPanelProperty, QVariant::fromValue<QObject*>(this));
    editor_->installEventFilter(this);
    links_ << connect(editor_, &QTextEdit::currentCharFormatChanged, this,
                      [this] { followCursor(); });
    // Needed beside the format signal: moving to a paragraph with the same characters but another
    // alignment or a bullet changes no character format.
    links_ << connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] { followCursor(); });
    followCursor();
}

// Merging touches only the properties set in format: making a two-coloured selection bold keeps
// both colours.
void TFormatPanel::mergeFormat(const QTextCharFormat& format) {
    if (!editor_ || editor_->isReadOnly())
        return;
    QTextCursor cursor = editor_->textCursor();
    // One undo step per change: a selection is formatted through the cursor
    // only; without one, the word the cursor stands inside is, and typing
    // goes on in the new format. At a word's start or end only what is typed
    // next takes it: Ctrl+B, a word, Ctrl+B must leave that word bold.
    if (cursor.hasSelection()) {
        cursor.mergeCharFormat(format);
    } else {
        if (insideWord(cursor)) {
            // cursor is a copy, so selecting the word here does not show as a selection in the
            // editor.
            cursor.select(QTextCursor::WordUnderCursor);
            cursor.mergeCharFormat(format);
        }
        editor_->mergeCurrentCharFormat(format);
    }
    // A choice in the font or size box has moved the focus there; it goes back so that typing
    // continues in the text.
    editor_->setFocus();
    followCursor();
}

void TFormatPanel::applyColor(const QColor& color) {
    QTextCharFormat fmt;
    fmt.setForeground(color);
    mergeFormat(fmt);
}

void TFormatPanel::setAlignment(Qt::Alignment a) {
    if (!editor_ || editor_->isReadOnly())
        return;
    // Without AlignAbsolute, Qt would swap left and right in a right-to-left paragraph.
    editor_->setAlignment(a | Qt::AlignAbsolute);
    // Clicking the button of the alignment already in force unchecks it although the text stays
    // the same; this checks it again.
    followCursor();
    editor_->setFocus();
}

void TFormatPanel::toggleBullets() {
    if (!editor_ || editor_->isReadOnly())
        return;
    QTextCursor cursor = editor_->textCursor();
    // The edit block makes leaving the list and resetting the indent a single undo step.
    cursor.beginEditBlock();
    if (QTextList* list = cursor.currentList()) {
        list->remove(cursor.block());
        // Leaving a list hands the list's indent to the paragraph, so it is set back to 0. The
        // format is read after the removal, when it describes the paragraph outside the list.
        QTextBlockFormat bf = cursor.blockFormat();
        bf.setIndent(0);
        cursor.setBlockFormat(bf);
    } else {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDisc);
        cursor.createList(lf);
    }
    cursor.endEditBlock();
    followCursor();
    editor_->setFocus();
}

void TFormatPanel::followCursor() {
    if (!editor_)
        return;
    const QTextCharFormat fmt = editor_->currentCharFormat();
    const QFont f = fmt.font();
    // setChecked emits toggled but not clicked, so the handlers that change the text do not run
    // from here.
    btnNegrito->setChecked(f.bold());
    btnItalico->setChecked(f.italic());
    btnSublinhado->setChecked(f.underline());
    const Qt::Alignment a = editor_->alignment();
    btnEsquerda->setChecked(a & Qt::AlignLeft);
    btnCentro->setChecked(a & Qt::AlignHCenter);
    btnDireita->setChecked(a & Qt::AlignRight);
    btnMarcador->setChecked(editor_->textCursor().currentList() != nullptr);
    // setCurrentFont would emit currentFontChanged, and its handler would write the family into
    // the text just because the cursor moved.
    const QSignalBlocker b1(cbxFonte), b2(cbxTamanho);
    cbxFonte->setCurrentFont(f);
    // A font sized in pixels has a point size of -1; the box then keeps what it showed.
    if (f.pointSizeF() > 0)
        cbxTamanho->setEditText(QString::number(f.pointSizeF()));
}

} // namespace eventos::widgets
