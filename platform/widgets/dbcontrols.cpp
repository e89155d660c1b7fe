#include "platform/widgets/dbcontrols.h"

#include "platform/client/abort.h"
#include "platform/client/editmask.h"
#include "platform/client/helpers.h"
#include "platform/widgets/focus.h"
#include "platform/widgets/textlimit.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace eventos::widgets {

using eventos::client::guard;
using eventos::dataset::DataSet;
using eventos::dataset::DataSource;
using eventos::dataset::Field;
using eventos::dataset::FieldType;

namespace {

// Keys that change an edit's text (typing, deleting, pasting, cutting).
bool changesText(const QKeyEvent* e) {
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
        e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo))
        return true;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    return typesCharacter(e);
}

} // namespace

// --- DataLink ------------------------------------------------------------------

Field* DataLink::field() const {
    // Looks the field up on each call instead of keeping a pointer, so a swapped set or changed
    // field list cannot leave a stale one behind. Callers must expect nullptr.
    if (!source_ || !source_->dataSet() || fieldName_.isEmpty())
        return nullptr;
    return source_->dataSet()->findField(fieldName_);
}

// Calling it again replaces the earlier binding completely and drops pending text. The setters
// each pass the other half as it stands, so source and field name may be set in either order; the
// binding shows a value once both are known.
void DataLink::bind(DataSource* source, const QString& fieldName, QObject* context) {
    for (const auto& c : links_)
        QObject::disconnect(c);
    links_.clear();
    source_ = source;
    fieldName_ = fieldName;
    modified_ = false;
    if (!source_)
        return;
    links_ << QObject::connect(
        source_, &DataSource::dataChange, context, [this](const QString& name) {
            // The control's own write or auto-edit comes back as this signal; refreshing then
            // would replace the text and move the caret under the user's hands.
            if (inOwnEdit_)
                return;
            // An empty name stands for a change not tied to one field, so it refreshes too;
            // otherwise only the bound field's name counts, whatever its case.
            if (name.isEmpty() || name.compare(fieldName_, Qt::CaseInsensitive) == 0)
                refresh();
        });
    links_ << QObject::connect(source_, &DataSource::stateChange, context, [this] {
        if (inOwnEdit_)
            return;
        DataSet* set = source_ ? source_->dataSet() : nullptr;
        // Leaving edit (post or cancel) shows the stored value again.
        if (!set || !set->isEditing())
            refresh();
    });
    // The two set connections below belong to one particular set, so a new set behind the same
    // source needs a full rebind to move them over.
    links_ << QObject::connect(source_, &DataSource::dataSetChanged, context,
                               [this, context] { bind(source_, fieldName_, context); });
    if (DataSet* set = source_->dataSet()) {
        // Text typed in a control that still has the focus reaches the field this way, for example
        // when a post starts without a focus change.
        links_ << QObject::connect(set, &DataSet::updateRecordRequested, context,
                                   [this] { updateRecord(); });
        links_ << QObject::connect(set, &DataSet::focusControlRequested, context,
                                   [this](const QString& name) {
                                       if (name.compare(fieldName_, Qt::CaseInsensitive) == 0)
                                           widget()->setFocus(Qt::OtherFocusReason);
                                   });
    }
    refresh();
}

// Must run before the change is applied. It returns true at once when the set is already in edit,
// so calling it for every keystroke costs little.
bool DataLink::beginUserEdit() {
    DataSet* set = source_ ? source_->dataSet() : nullptr;
    if (!set || !set->active() || !field())
        return false;
    if (set->isEditing())
        return true;
    // Stays false when edit() fails inside guard, which makes the caller refuse the change.
    bool ok = false;
    // Entering edit raises source signals; muted here, they cannot reload the stored value over a
    // change the rich edit has already taken in.
    inOwnEdit_ = true;
    guard([&] { ok = source_->edit(); });
    inOwnEdit_ = false;
    return ok && set->isEditing();
}

// Focus losses that isLeavingControl does not count as leaving write nothing, and the pending text
// stays pending.
void DataLink::leave(QWidget* self, Qt::FocusReason reason) {
    if (!isLeavingControl(reason))
        return;
    runExitCheck(self, [this] {
        // The write comes first so that onExit reads the new field value; if the write throws,
        // onExit is not run.
        updateRecord();
        if (onExit)
            onExit();
    });
}

bool DataLink::runExitInPlace() {
    QWidget* self = widget();
    const bool ok = runExitCheck(self, [this] {
        updateRecord();
        if (onExit)
            onExit();
    });
    if (ok)
        enter();
    return ok;
}

void DataLink::enter() {
    if (onEnter)
        guard(onEnter);
}

// --- TDBEdit ---------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
    // textEdited fires for user edits but not for setText, so showing a field value does not mark
    // the control as modified.
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::onTextEdited);
}

TDBEdit::~TDBEdit() {
    // The lambdas in links_ capture the DataLink part, which is destroyed before the QObject part
    // would drop its connections. Cutting them here keeps a late signal from reaching a dead
    // object.
    for (const auto& c : links_)
        disconnect(c);
}

void TDBEdit::setDataSource(DataSource* source) {
    bind(source, fieldName_, this);
}

void TDBEdit::setDataField(const QString& fieldName) {
    bind(source_, fieldName, this);
}

void TDBEdit::setMaxLength(int characters) {
    setCharacterLimit(this, std::max(1, characters));
}

int TDBEdit::maxLength() const {
    const int limit = characterLimit(this);
    return limit > 0 ? limit : QLineEdit::maxLength();
}

void TDBEdit::refresh() {
    loading_ = true;
    Field* f = field();
    DataSet* set = f ? &f->dataSet() : nullptr;
    if (f && set->active()) {
        if (f->type() == FieldType::String || f->type() == FieldType::Fixed)
            setMaxLength(f->size());
        try {
            setText(hasFocus() && set->isEditing() ? f->editText() : f->displayText());
        } catch (const std::exception&) {
            setText(f->asString());
        }
    } else {
        clear();
    }
    setModified(false);
    modified_ = false;
    loading_ = false;
}

void TDBEdit::updateRecord() {
    if (!modified_)
        return;
    Field* f = field();
    if (!f || !f->dataSet().isEditing()) {
        modified_ = false;
        return;
    }
    const QString value = text();
    modified_ = false;
    inOwnEdit_ = true;
    try {
        eventos::client::setTypedText(*f, value);
    } catch (...) {
        inOwnEdit_ = false;
        // The text stays for the user to correct.
        modified_ = true;
        throw;
    }
    inOwnEdit_ = false;
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
    if (onKeyPress) {
        // Starts as true so that a hook failing inside guard counts as having refused the key.
        bool swallow = true;
        // A copy is called because the hook may assign onKeyPress, even nullptr, while it runs;
        // that would destroy the function being executed.
        auto hook = onKeyPress;
        guard([&] { swallow = hook(event); });
        if (swallow) {
            event->accept();
            return;
        }
    }
    // The hook has already run, so a key it swallowed does not put the set into edit.
    if (!isReadOnly() && changesText(event) && !beginUserEdit()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Text still being composed has an empty commit string and passes; only committed characters
    // need the set in edit.
    if (!event->commitString().isEmpty() && !beginUserEdit()) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void TDBEdit::onTextEdited(const QString& text) {
    if (loading_)
        return;
    if (upperCase_ && text != text.toUpper()) {
        // setText puts the caret at the end. Typing b after the A of "AC" gives "AbC" with the
        // caret at 2; without restoring it, the next letter would land after the C.
        const int pos = cursorPosition();
        loading_ = true;
        setText(text.toUpper());
        setCursorPosition(pos);
        loading_ = false;
    }
    // Set before onChange runs, so a handler that calls updateRecord() writes the new text.
    modified_ = true;
    if (onChange)
        guard(onChange);
}

void TDBEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Text that is still pending, for example after a refused exit, must not be overwritten by the
    // field value.
    if (!modified_) {
        // Edit text (no thousands dots) while the user works in the control.
        Field* f = field();
        // Comparing first avoids a needless setText, which would drop the selection QLineEdit
        // makes when the user tabs in.
        if (f && f->dataSet().isEditing() && f->displayText() != f->editText()) {
            loading_ = true;
            setText(f->editText());
            loading_ = false;
        }
    }
    if (isEnteringControl(this, event->reason()))
        enter();
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    leave(this, event->reason());
    // Own writes are muted, so the typed form is still showing here; refresh turns it into display
    // text. After a failed write modified_ is still true and the user's text remains.
    if (!modified_ && !hasFocus())
        refresh();
}

// --- TDBRichEdit -----------------------------------------------------------------

TDBRichEdit::TDBRichEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    // Unlike textEdited, contentsChanged also fires for changes made by code, so loading_ has to
    // tell the two apart.
    connect(document(), &QTextDocument::contentsChanged, this, &TDBRichEdit::onContentsChanged);
}

TDBRichEdit::~TDBRichEdit() {
    // Needed for the same reason as in TDBEdit: the captured DataLink part goes before the QObject
    // part.
    for (const auto& c : links_)
        disconnect(c);
}

void TDBRichEdit::setDataSource(DataSource* source) {
    bind(source, fieldName_, this);
}

void TDBRichEdit::setDataField(const QString& fieldName) {
    bind(source_, fieldName, this);
}

bool TDBRichEdit::hasText() const {
    // Text made only of spaces and line breaks counts as empty, and updateRecord() then stores
    // null.
    return !toPlainText().trimmed().isEmpty();
}

void TDBRichEdit::refresh() {
    loading_ = true;
    Field* f = field();
    if (f && f->dataSet().active() && !f->isNull()) {
        const QString text = QString::fromUtf8(f->asBytes());
        // The field may hold plain text as well as HTML. Plain text goes through setPlainText,
        // which keeps its line breaks.
        if (Qt::mightBeRichText(text))
            setHtml(text);
        else
            setPlainText(text);
    } else {
        clear();
    }
    document()->setModified(false);
    modified_ = false;
    loading_ = false;
}

void TDBRichEdit::updateRecord() {
    if (!modified_)
        return;
    Field* f = field();
    if (!f || !f->dataSet().isEditing()) {
        modified_ = false;
        return;
    }
    modified_ = false;
    inOwnEdit_ = true;
    try {
        // toHtml() gives a full HTML skeleton even for an empty document, so an empty memo is
        // cleared to null instead of storing that markup.
        if (hasText())
            f->setAsBytes(toHtml().toUtf8());
        else
            f->clear();
    } catch (...) {
        inOwnEdit_ = false;
        modified_ = true;
        throw;
    }
    inOwnEdit_ = false;
}

void TDBRichEdit::onContentsChanged() {
    if (loading_)
        return;
    Field* f = field();
    if (!f)
        return;
    // Catches changes the key filter lets through, such as Enter. The document has already changed
    // at this point, so refusal means restoring it, not blocking it.
    if (!f->dataSet().isEditing() && !beginUserEdit()) {
        // A change that could not start an edit (set closed or read-only) is
        // undone, so the editor never shows what the record does not hold.
        QTimer::singleShot(0, this, [this] { refresh(); });
        return;
    }
    // onChange runs for the first change after a load or a write, not for every keystroke as in
    // TDBEdit.
    const bool first = !modified_;
    modified_ = true;
    if (onChange && first)
        guard(onChange);
}

void TDBRichEdit::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly() && changesText(event) && !beginUserEdit()) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TDBRichEdit::insertFromMimeData(const QMimeData* source) {
    // Paste and drop both arrive here, including those that involve no key press.
    if (!beginUserEdit())
        return;
    QTextEdit::insertFromMimeData(source);
}

void TDBRichEdit::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    if (isEnteringControl(this, event->reason()))
        enter();
}

void TDBRichEdit::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    leave(this, event->reason());
}

// --- TMaskEdit ---------------------------------------------------------------------

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

// Translates character by character. "99:99;0; " becomes "00:00; " and ">aaaa;0; " becomes ">nnnn;
// ". The middle part, about literals, has no place in a Qt mask and is handled by Text() and
// setValue().
QString TMaskEdit::toQtMask(const QString& mask) {
    const QStringList parts = mask.split(QLatin1Char(';'));
    const QString body = parts.value(0);
    const QChar blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].at(0) : QLatin1Char('_');
    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!\\;[]{}");
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('\\') && i + 1 < body.size()) {
            // An escaped character is always literal, but needs a backslash in the result only
            // where Qt gives it a meaning: \A stays \A, while \L becomes a plain L.
            const QChar lit = body.at(++i);
            if (qtSpecial.contains(lit))
                out += QLatin1Char('\\');
            out += lit;
            continue;
        }
        // The pair ends case conversion, which Qt writes as one "!". It must be tested before the
        // single ">" and "<" below.
        if (c == QLatin1Char('>') && i + 1 < body.size() && body.at(i + 1) == QLatin1Char('<')) {
            out += QLatin1Char('!');
            ++i;
            continue;
        }
        if (c == QLatin1Char('!') && i == 0)
            continue; // trimming of leading blanks: no Qt counterpart, nothing to show
        switch (c.unicode()) {
        // The two notations use these digits in opposite senses: 0 is a required digit here and 9
        // in Qt, so they swap.
        case '0':
            out += QLatin1Char('9');
            continue;
        case '9':
            out += QLatin1Char('0');
            continue;
        case '#':
            out += QLatin1Char('#');
            continue;
        case 'L':
            out += QLatin1Char('A');
            continue;
        case 'l':
            out += QLatin1Char('a');
            continue;
        case 'A':
            out += QLatin1Char('N');
            continue;
        case 'a':
            out += QLatin1Char('n');
            continue;
        case 'C':
            out += QLatin1Char('X');
            continue;
        case 'c':
            out += QLatin1Char('x');
            continue;
        case '>':
            out += QLatin1Char('>');
            continue;
        case '<':
            out += QLatin1Char('<');
            continue;
        default:
            break;
        }
        // What remains is literal text; a d in the mask, for instance, would be read by Qt as a
        // digit position if left unescaped.
        if (qtSpecial.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    // An empty body must give an empty string without the ";" suffix, which makes setInputMask
    // switch masking off.
    if (out.isEmpty())
        return {};
    out += QLatin1Char(';');
    out += blank;
    return out;
}

// The mask is read twice: Qt's form controls typing, and slots_ controls the value. Both must
// agree on the number of positions, because Text() matches displayed characters to slots by index.
void TMaskEdit::setEditMask(const QString& mask) {
    mask_ = mask;
    const eventos::client::EditMask parsed = eventos::client::EditMask::parse(mask);
    keepLiterals_ = parsed.keepLiterals;
    blank_ = parsed.blank;
    slots_.clear();
    for (const auto& s : parsed.positions)
        slots_.append({s.literal, s.ch});
    setInputMask(toQtMask(mask));
}

QString TMaskEdit::editText() const {
    if (slots_.isEmpty())
        return text();
    QString disp = displayText();
    // Pads or cuts to exactly one character per slot, so Text() can index the result without a
    // bounds check.
    disp = disp.leftJustified(slots_.size(), blank_, true);
    return disp;
}

QString TMaskEdit::Text() const {
    if (slots_.isEmpty())
        return text();
    const QString disp = editText();
    QString out;
    bool anyInput = false;
    // With slots digit, digit, ":", digit, digit, a display of "12:30" gives "1230" without
    // literals and "12:30" with them. Blanks in unfilled positions are kept, so "1" typed alone
    // keeps its place.
    for (int i = 0; i < slots_.size(); ++i) {
        const QChar c = disp.at(i);
        if (slots_[i].literal) {
            if (keepLiterals_)
                out += c;
            continue;
        }
        if (c != blank_)
            anyInput = true;
        out += c;
    }
    // Literals do not count as input; otherwise an untouched mask that keeps literals would return
    // ":" and blanks instead of an empty string.
    return anyInput ? out : QString();
}

void TMaskEdit::setValue(const QString& value) {
    if (slots_.isEmpty()) {
        setText(value);
        return;
    }
    QString full;
    int k = 0;
    // Rebuilds the full display text. Without kept literals "1230" becomes "12:30"; a short "12"
    // becomes "12:" and two blanks, and surplus characters are ignored.
    for (const Slot& s : slots_) {
        if (s.literal) {
            full += s.ch;
            // The value carries its own literal here, so it is stepped over; otherwise the ":" of
            // "12:30" would fill the next digit position.
            if (keepLiterals_ && k < value.size())
                ++k;
            continue;
        }
        full += k < value.size() ? value.at(k++) : blank_;
    }
    setText(full);
}

void TMaskEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (onEnter && isEnteringControl(this, event->reason()))
        guard(onEnter);
}

bool TMaskEdit::runExitInPlace() {
    const bool ok = !onExit || runExitCheck(this, onExit);
    if (ok && onEnter)
        guard(onEnter);
    return ok;
}

void TMaskEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (onExit && isLeavingControl(event->reason()))
        runExitCheck(this, onExit);
}

// --- TNumberEdit ---------------------------------------------------------------------

TNumberEdit::TNumberEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TNumberEdit::setDecimals(int d) {
    // Limits the places to 0 to 10. The text on show keeps its old form until the next
    // SetNumber().
    decimals_ = std::clamp(d, 0, 10);
}

void TNumberEdit::SetNumber(double x) {
    // Rounding happens before formatting so that the formatter has no halves left to decide. With
    // two decimals, 1234.5 shows as "1234,50", or "1.234,50" with thousands on.
    const double rounded = double(eventos::client::RoundDec(x, decimals_));
    QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    if (!thousands_)
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // -0,00 reads as a fault to the user.
    setText(locale.toString(rounded == 0 ? 0.0 : rounded, 'f', decimals_));
}

double TNumberEdit::Number() const {
    bool ok = false;
    const double v = eventos::client::parseNumber(text().trimmed(), &ok);
    // Text that does not parse also gives 0, so callers who must tell an empty field from a typed
    // zero need isEmptyNumber().
    return ok ? v : 0.0;
}

bool TNumberEdit::isEmptyNumber() const {
    return text().trimmed().isEmpty();
}

void TNumberEdit::keyPressEvent(QKeyEvent* event) {
    const QString t = event->text();
    if (!isReadOnly() && !t.isEmpty() && t.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = t.at(0);
        // The text is judged as it will be once the selection is replaced: with "12,50" fully
        // selected a comma is accepted, with nothing selected it is refused as a second one.
        QString rest = text();
        if (hasSelectedText())
            rest.remove(selectionStart(), selectedText().size());
        const int pos = hasSelectedText() ? selectionStart() : cursorPosition();
        bool accepted = c.isDigit();
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            accepted = decimals_ > 0 && !rest.contains(QLatin1Char(','));
            if (accepted) {
                // Both separators type the decimal comma.
                insert(QStringLiteral(","));
                event->accept();
                return;
            }
        } else if (c == QLatin1Char('-')) {
            // The position is the start of the selection if there is one, so a minus can replace
            // selected text that begins at the front.
            accepted = pos == 0 && !rest.startsWith(QLatin1Char('-'));
        }
        if (!accepted) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

bool TNumberEdit::runExitInPlace() {
    return !onExit || runExitCheck(this, onExit);
}

void TNumberEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (onExit && isLeavingControl(event->reason()))
        runExitCheck(this, onExit);
}

// --- TDBNavigator ----------------------------------------------------------------------

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const char* texts[4] = {"|◀", "◀", "▶", "▶|"};
    const char* hints[4] = {"Primeiro", "Anterior", "Próximo", "Último"};
    const char* names[4] = {"btnPrimeiro", "btnAnterior", "btnProximo", "btnUltimo"};
    // The loop index serves as the Button value, so the three arrays and buttons_ must keep the
    // enum's order: First, Prior, Next, Last.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(texts[i]));
        b->setToolTip(QString::fromUtf8(hints[i]));
        b->setObjectName(QString::fromLatin1(names[i]));
        // Clicking must not take the focus from the edit in use; its pending text is then written
        // when the set asks for it, not through a focus change.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        buttons_[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { press(Button(i)); });
    }
    updateButtons();
}

QToolButton* TDBNavigator::button(Button b) const {
    return buttons_[int(b)];
}

void TDBNavigator::setDataSource(DataSource* source) {
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    source_ = source;
    if (source_) {
        links_ << connect(source_, &DataSource::dataChange, this, [this] { updateButtons(); });
        links_ << connect(source_, &DataSource::stateChange, this, [this] { updateButtons(); });
        // Source and set connections are kept in separate lists, because the set can be exchanged
        // while the source stays.
        links_ << connect(source_, &DataSource::dataSetChanged, this, [this] {
            linkSet();
            updateButtons();
        });
    }
    linkSet();
    updateButtons();
}

void TDBNavigator::linkSet() {
    for (const auto& c : setLinks_)
        disconnect(c);
    setLinks_.clear();
    DataSet* set = source_ ? source_->dataSet() : nullptr;
    if (!set)
        return;
    // A new order or filter moves the record without a data change.
    setLinks_ << connect(set, &DataSet::currentRowChanged, this, [this] { updateButtons(); });
    setLinks_ << connect(set, &DataSet::rowsReset, this, [this] { updateButtons(); });
}

void TDBNavigator::press(Button b) {
    guard([&] {
        DataSet* set = source_ ? source_->dataSet() : nullptr;
        if (!set || !set->active())
            return;
        if (beforeAction) {
            auto hook = beforeAction;
            hook(b);
        }
        switch (b) {
        case Button::First:
            set->first();
            break;
        case Button::Prior:
            set->prior();
            break;
        case Button::Next:
            set->next();
            break;
        case Button::Last:
            set->last();
            break;
        }
        emit clicked(b);
    });
    updateButtons();
}

void TDBNavigator::updateButtons() {
    DataSet* set = source_ ? source_->dataSet() : nullptr;
    // Row and count are read only from an open set with records; otherwise all four buttons are
    // off.
    const bool usable = set && set->active() && !set->isEmpty();
    const int row = usable ? set->recNo() : -1;
    const int count = usable ? set->recordCount() : 0;
    const bool editing = usable && set->isEditing();
    // While a record is being edited a move posts it, so every move stays possible.
    buttons_[0]->setEnabled(usable && (editing || row > 0));
    buttons_[1]->setEnabled(usable && (editing || row > 0));
    buttons_[2]->setEnabled(usable && (editing || row < count - 1));
    buttons_[3]->setEnabled(usable && (editing || row < count - 1));
}

} // namespace eventos::widgets
