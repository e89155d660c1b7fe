// The decimal-comma rule shared by the item and labour grids.
#include "screen/items/decimal_comma.h"

#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/dbgrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace eventos::screen {

using eventos::client::MensErro;
using eventos::client::parseNumber;

namespace {

bool isPaste(const QKeyEvent* key) {
    return key->matches(QKeySequence::Paste);
}

bool isComma(const QString& text) {
    return text == QStringLiteral(",");
}

// Compares against the ASCII range, so digits of other scripts, which QChar::isDigit would accept,
// do not count here.
bool isDigit(const QString& text) {
    return text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
}

bool columnIs(const widgets::TDBGrid& grid, const QString& fieldName) {
    return grid.selectedField().compare(fieldName, Qt::CaseInsensitive) == 0;
}

// The editor's text with its selection taken out, and where the key goes in.
struct Insertion {
    QString base;
    qsizetype at = 0;
};

// Works on a copy of the editor's text, so the cell itself stays untouched. With "1234" and "23"
// selected it yields base "14" and position 1.
Insertion insertionPoint(widgets::TDBGrid& grid, const QString& fieldName) {
    QLineEdit* editor = grid.cellEditor();
    if (!editor || !columnIs(grid, fieldName))
        return {}; // a key typed into a closed cell replaces its value
    Insertion in{editor->text(), editor->cursorPosition()};
    if (editor->hasSelectedText()) {
        const qsizetype start = editor->selectionStart();
        in.base.remove(start, editor->selectedText().size());
        in.at = start;
    }
    // The cursor was read before the selection was cut out, so the position is kept inside the
    // shortened text before anything is inserted there.
    in.at = std::clamp<qsizetype>(in.at, 0, in.base.size());
    return in;
}

QString keyText(const QKeyEvent* key) {
    if (isPaste(key)) {
        const QClipboard* clip = QGuiApplication::clipboard();
        return clip ? clip->text() : QString();
    }
    return key->text();
}

[[noreturn]] void outOfRange() {
    MensErro(textoLimiteVirgula());
}

[[noreturn]] void notANumber(const QString& text) {
    MensErro(eventos::client::textoNaoNumero(text));
}

bool isDot(const QString& text) {
    return text == QStringLiteral(".");
}

} // namespace

// Gives the text the cell would hold after the key, without changing the editor. The key must not
// be null, since it is read unchecked.
QString textoAposTecla(widgets::TDBGrid& grid, const QString& fieldName, QKeyEvent* key) {
    Insertion in = insertionPoint(grid, fieldName);
    return in.base.insert(in.at, keyText(key));
}

bool Vd_Virgula(widgets::TDBGrid& grid, const QString& fieldName, QKeyEvent* key) {
    if (!key || !columnIs(grid, fieldName))
        return false;
    const bool paste = isPaste(key);
    const QString typed = keyText(key);
    if (!paste && !isComma(typed) && !isDigit(typed) && !isDot(typed)) {
        // Letters and other characters are no part of a number: dropped as
        // they are typed, without a word (signs are the screen's to judge).
        const bool printable = typed.size() == 1 && typed.at(0).isPrint();
        return printable && typed != QLatin1String("-") && typed != QLatin1String("+") &&
               !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    }
    const Insertion in = insertionPoint(grid, fieldName);
    if (isComma(typed))
        return in.base.isEmpty() || in.base.contains(QLatin1Char(','));
    QString after = in.base;
    after.insert(in.at, paste ? typed.trimmed() : typed);
    if (paste && after.trimmed().isEmpty())
        return false;
    bool ok = false;
    double value = 0;
    if (paste) {
        // A paste is the whole text at once: it reads as typed, or it is refused.
        value = eventos::client::parseTypedNumber(after, &ok);
    } else {
        // Being typed: a dot separates thousands, so "1.5" may still become
        // "1.500"; the value so far reads without the dots.
        ok = eventos::client::isTypedNumberPrefix(after);
        if (ok && !isDot(typed))
            value = parseNumber(QString(after).remove(QLatin1Char('.')), &ok);
    }
    if (!ok)
        notANumber(after);
    // Nine nines is the widest value a budget line stores; exactly that is fine.
    // A typed digit past it is simply not taken; a pasted value is said why.
    if (paste && (value < 0 || value > kLimiteVirgula))
        outOfRange();
    return value > kLimiteVirgula;
}

QString textoLimiteVirgula() {
    return QStringLiteral("O valor deve estar entre 0 e 999999999.");
}

// A null field counts as within the limits, so an empty value raises no error in Vd_LimiteVirgula.
bool foraDoLimiteVirgula(const dataset::Field& field) {
    if (field.isNull())
        return false;
    const double value = field.asFloat();
    return value < 0 || value > kLimiteVirgula;
}

void Vd_LimiteVirgula(const dataset::Field& field) {
    if (foraDoLimiteVirgula(field))
        outOfRange();
}

} // namespace eventos::screen
