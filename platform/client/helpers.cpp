/*
 * Turns text a user typed into numbers and field values under pt-BR rules, and pads or tests short
 * texts. Typed numbers are first cut into sign, dot-separated groups and decimals, then the group
 * sizes are checked, strictly for a finished number and loosely for one still being typed.
 * Conversion, rounding and formatting are handed to the dataset library, so screens and record
 * sets agree. No state is kept between calls.
 */
#include "platform/client/helpers.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/numbers.h"

#include <QStringList>

namespace eventos::client {

namespace {

// Covers tabs, line breaks and the no-break space too, the same characters trimmed() strips.
bool isBlank(QChar c) {
    return c.isSpace();
}

} // namespace

bool EmptyString(const QString& s) {
    for (QChar c : s)
        if (!isBlank(c))
            return false;
    return true;
}

QString AllTrim(const QString& s) {
    return s.trimmed();
}

QString Ajusta(const QString& s, int n) {
    const QString t = s.trimmed();
    if (t.isEmpty())
        return QString();
    // Also keeps the count below positive; "42" with n = 5 gets three zeros and gives "00042".
    if (t.size() >= n)
        return t;
    return QString(n - t.size(), QLatin1Char('0')) + t;
}

// The number rules live with the record sets, which show and read the same
// values; the helpers keep the names the screens call.
long double RoundDec(long double x, int d) {
    return dataset::roundDecimal(x, d);
}

double parseNumber(const QString& text, bool* ok) {
    double value = 0;
    const bool parsed = dataset::parseNumberText(text, &value);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0.0;
}

namespace {

// The parts of a typed number: its sign, its integer part split at the dots,
// whether it has a comma and the decimals after it.
struct TypedParts {
    QString sign;
    QStringList groups;
    QString decimals;
    bool comma = false;
    // Stays false on every early return of splitTyped, when the other parts may be only partly
    // filled.
    bool ok = false;
};

TypedParts splitTyped(const QString& text) {
    TypedParts p;
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        p.sign = t.left(1);
        t = t.mid(1).trimmed();
    }
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0 && t.indexOf(QLatin1Char(','), comma + 1) >= 0)
        return p;
    // split() yields at least one group, even for an empty integer part as in ",5", so groupsOk
    // can read groups[0]. "1.500,25" gives the groups "1" and "500" and the decimals "25".
    p.groups = (comma >= 0 ? t.left(comma) : t).split(QLatin1Char('.'));
    p.comma = comma >= 0;
    if (p.comma)
        p.decimals = t.mid(comma + 1);
    for (const QString& g : p.groups)
        for (QChar c : g)
            if (!c.isDigit())
                return p;
    for (QChar c : p.decimals)
        if (!c.isDigit())
            return p;
    p.ok = true;
    return p;
}

// Thousands groups: the first of 1 to 3 digits, every other of 3 (the last
// of 0 to 3 while the integer part is still being typed).
bool groupsOk(const QStringList& groups, bool typing) {
    // Without dots there is nothing to group, so "1500" passes at any length.
    if (groups.size() == 1)
        return true;
    if (groups[0].isEmpty() || groups[0].size() > 3)
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i) {
        const bool last = i == groups.size() - 1;
        if (groups[i].size() != 3 && !(typing && last && groups[i].size() < 3))
            return false;
    }
    return true;
}

} // namespace

double parseTypedNumber(const QString& text, bool* ok) {
    const TypedParts p = splitTyped(text);
    double value = 0;
    bool parsed = p.ok && groupsOk(p.groups, /*typing=*/false);
    if (parsed) {
        // The dots must go before the conversion: parseNumberText can read a single dot as the
        // decimal mark, while here "1.500" has to reach it as "1500".
        QString plain = p.sign + p.groups.join(QString());
        if (p.comma)
            plain += QLatin1Char(',') + p.decimals;
        parsed = dataset::parseNumberText(plain, &value);
    }
    if (ok)
        *ok = parsed;
    return parsed ? value : 0.0;
}

bool isTypedNumberPrefix(const QString& text) {
    if (text.trimmed().isEmpty() || text.trimmed() == QLatin1String("-") ||
        text.trimmed() == QLatin1String("+"))
        return true;
    const TypedParts p = splitTyped(text);
    // A comma ends the integer part, so from then on the last group must be complete.
    return p.ok && groupsOk(p.groups, /*typing=*/!p.comma);
}

QString textoNaoNumero(const QString& text) {
    const QString t = text.trimmed();
    if (t.contains(QLatin1Char('.')))
        return QStringLiteral("\"%1\" não é um número: o ponto separa os milhares (1.500 é mil e "
                              "quinhentos). Use a vírgula para os decimais, por exemplo 1,5.")
            .arg(t);
    return QStringLiteral("\"%1\" não é um número. Use só algarismos e a vírgula decimal, por "
                          "exemplo 1234,56.")
        .arg(t);
}

void setTypedText(dataset::Field& field, const QString& text) {
    // Blank text skips the parser, which would refuse it.
    if (field.type() != dataset::FieldType::Float || text.trimmed().isEmpty()) {
        field.setAsString(text);
        return;
    }
    bool ok = false;
    const double value = parseTypedNumber(text, &ok);
    // Thrown before the field is written, so a refused text leaves its value unchanged.
    if (!ok)
        throw dataset::DataSetError(textoNaoNumero(text));
    field.setAsFloat(value);
}

QString formatNumber(double value, const QString& mask) {
    return dataset::formatNumber(value, mask);
}

} // namespace eventos::client
