#include "platform/client/helpers.h"

#include "platform/dataset/numbers.h"

namespace eventos::client {

namespace {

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

QString formatNumber(double value, const QString& mask) {
    return dataset::formatNumber(value, mask);
}

} // namespace eventos::client
