/*
 * Parses an edit mask into a row of literal and input slots, and uses that row to format text,
 * strip its literals and reshape it during typing. Each public function takes the mask as a string
 * and parses it afresh, so no state is kept between calls. Typing removes the literals first and
 * then goes through the same formatter that shows field values, so both give the same shape.
 */
#include "platform/client/editmask.h"

#include "platform/dataset/dataset.h"

#include <QStringList>

namespace eventos::client {

namespace {

bool isInputChar(QChar c) {
    // These characters only mark a position as input; the formatter does not check that the text's
    // character suits the kind of slot.
    return QStringLiteral("09#LlAaCc").contains(c);
}

QChar inCase(QChar c, EditMask::LetterCase letterCase) {
    switch (letterCase) {
    case EditMask::LetterCase::Upper:
        return c.toUpper();
    case EditMask::LetterCase::Lower:
        return c.toLower();
    case EditMask::LetterCase::Keep:
        break;
    }
    return c;
}

// Each literal of the mask that the text reaches stands at its place.
bool inShape(const EditMask& mask, const QString& text) {
    if (text.size() > mask.positions.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const EditMask::Slot& s = mask.positions.at(i);
        if (s.literal && text.at(i) != s.ch)
            return false;
    }
    return true;
}

} // namespace

EditMask EditMask::parse(const QString& mask) {
    EditMask m;
    const QStringList parts = mask.split(QLatin1Char(';'));
    const QString body = parts.value(0);
    // Literals are kept unless the second part is exactly 0; a missing part counts as keep.
    m.keepLiterals = parts.size() < 2 || parts[1].trimmed() != QLatin1String("0");
    m.blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].at(0) : QLatin1Char('_');
    LetterCase letterCase = LetterCase::Keep;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // An escaped character becomes a literal even if it is an input letter; a lone backslash
        // at the end falls through to the last branch as a literal itself.
        if (c == QLatin1Char('\\') && i + 1 < body.size()) {
            m.positions.append({true, body.at(++i), LetterCase::Keep});
        } else if (c == QLatin1Char('<') && i + 1 < body.size() &&
                   body.at(i + 1) == QLatin1Char('>')) {
            // Tested before the single signs, or the pair would be read as lower and then upper
            // case.
            letterCase = LetterCase::Keep;
            ++i;
        } else if (c == QLatin1Char('>')) {
            letterCase = LetterCase::Upper;
        } else if (c == QLatin1Char('<')) {
            letterCase = LetterCase::Lower;
        } else if (c == QLatin1Char('!') && i == 0) {
            continue;
        } else {
            m.positions.append({!isInputChar(c), c, letterCase});
        }
    }
    return m;
}

int EditMask::inputCount() const {
    int n = 0;
    for (const Slot& s : positions)
        n += s.literal ? 0 : 1;
    return n;
}

// With 000.000, "123456" becomes "123.456" and "1234" becomes "123.4". Text already in shape comes
// back untouched, so formatting twice adds no second set of literals.
QString FormatMaskText(const QString& mask, const QString& text) {
    const EditMask m = EditMask::parse(mask);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    const QString value = text.left(end);
    if (value.isEmpty() || m.inputCount() == 0 || inShape(m, value))
        return text;
    QString out;
    out.reserve(m.positions.size() + value.size());
    qsizetype k = 0;
    for (const EditMask::Slot& s : m.positions) {
        // Stopping here keeps a literal from trailing after the last character.
        if (k >= value.size())
            break;
        if (s.literal) {
            out += s.ch;
            continue;
        }
        out += inCase(value.at(k++), s.letterCase);
    }
    // Characters beyond the last slot are appended, not lost.
    out += QStringView(value).mid(k);
    return out;
}

namespace {

QString literalsOf(const EditMask& m) {
    QString out;
    for (const EditMask::Slot& s : m.positions)
        if (s.literal && !out.contains(s.ch))
            out += s.ch;
    return out;
}

} // namespace

// Removal goes by character, not by position: with 00/00, "1/2/3" gives "123".
QString StripMaskLiterals(const QString& mask, const QString& text) {
    const QString literals = literalsOf(EditMask::parse(mask));
    QString out;
    for (const QChar c : text)
        if (!literals.contains(c))
            out += c;
    return out;
}

QString ShapeWhileTyping(const QString& mask, const QString& text, int* cursor) {
    const EditMask m = EditMask::parse(mask);
    if (m.inputCount() == 0)
        return text;
    const QString literals = literalsOf(m);
    QString typed;
    int typedBefore = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (literals.contains(text.at(i)))
            continue;
        typed += text.at(i);
        // Counts typed characters left of the cursor, since literals may appear or vanish. With
        // 00/00, "123" and cursor 3 give "12/3" and cursor 4.
        if (cursor && i < *cursor)
            ++typedBefore;
    }
    const QString out = FormatMaskText(mask, typed);
    if (cursor) {
        // After the same number of typed characters as before.
        int pos = 0;
        for (int seen = 0; pos < out.size() && seen < typedBefore; ++pos)
            if (!literals.contains(out.at(pos)))
                ++seen;
        *cursor = pos;
    }
    return out;
}

void showWithMask(eventos::dataset::Field& field, const QString& mask) {
    field.editMask = mask;
    if (EditMask::parse(mask).inputCount() == 0) {
        // Clears a formatter left by an earlier mask.
        field.onGetText = nullptr;
        return;
    }
    // The mask is captured by copy because the field keeps the function after this call ends.
    field.onGetText = [mask](const eventos::dataset::Field& f) {
        return FormatMaskText(mask, f.asString());
    };
}

} // namespace eventos::client
