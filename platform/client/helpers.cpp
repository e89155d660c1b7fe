#include "platform/client/helpers.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace eventos::client {

namespace {

// A finite, non-negative value in decimal scientific form: digits d0 d1 d2 ...
// with value d0.d1d2... x 10^exp10 (no leading zero unless the value is zero).
struct Decimal {
    std::string digits;
    int exp10 = 0;
};

Decimal toDecimal(double v, int precision /* significant digits; 0: shortest */) {
    char buf[64];
    std::to_chars_result r =
        precision > 0
            ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1)
            : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string text(buf, r.ptr);
    Decimal d;
    const auto e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            d.digits.push_back(text[i]);
    d.exp10 = std::atoi(text.c_str() + e + 1);
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// The value as a person reads it: the shortest text that gives back the same
// double, with the noise of binary arithmetic (1.0049999999999999 for 1.005)
// taken off at 15 significant digits, the precision a double always carries.
Decimal readableDecimal(double v) {
    Decimal shortest = toDecimal(v, 0);
    if (shortest.digits.size() <= 15)
        return shortest;
    return toDecimal(v, 15);
}

// Rounds half away from zero so that no digit stands below 10^-d; the digits of
// the result scale by 10^resultExp.
std::string roundDecimal(const Decimal& dec, int d, int* resultExp) {
    const int keep = dec.exp10 + d + 1; // digits with place value >= 10^-d
    *resultExp = -d;
    if (keep <= 0) {
        // Everything lies below the last kept place; only 0.5 of it or more counts.
        return (keep == 0 && dec.digits[0] >= '5') ? std::string("1") : std::string("0");
    }
    if (static_cast<std::size_t>(keep) >= dec.digits.size()) {
        std::string kept = dec.digits;
        kept.append(static_cast<std::size_t>(keep) - dec.digits.size(), '0');
        return kept;
    }
    std::string kept = dec.digits.substr(0, static_cast<std::size_t>(keep));
    if (dec.digits[static_cast<std::size_t>(keep)] >= '5') {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (kept[static_cast<std::size_t>(i)] == '9') {
                kept[static_cast<std::size_t>(i)] = '0';
            } else {
                ++kept[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    return kept;
}

// Digits of |value| rounded to d decimals, as integer-part and fraction texts.
void roundedParts(double value, int decimals, std::string* intPart, std::string* fracPart) {
    const Decimal dec = readableDecimal(std::fabs(value));
    int exp = 0;
    std::string digits = dec.digits == "0" ? std::string("0") : roundDecimal(dec, decimals, &exp);
    if (dec.digits == "0")
        exp = -decimals;
    // digits x 10^exp with exp == -decimals.
    if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    *intPart = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    *fracPart = digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    const auto nz = intPart->find_first_not_of('0');
    *intPart = nz == std::string::npos ? std::string("0") : intPart->substr(nz);
}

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

long double RoundDec(long double x, int d) {
    if (!std::isfinite(x) || x == 0.0L)
        return x == 0.0L ? 0.0L : x;
    const bool negative = x < 0;
    const double magnitude = static_cast<double>(negative ? -x : x);
    const Decimal dec = readableDecimal(magnitude);
    int exp = 0;
    const std::string digits = roundDecimal(dec, d, &exp);
    if (digits.find_first_not_of('0') == std::string::npos)
        return 0.0L; // never -0, which would show as "-0,00"
    const std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(exp);
    return std::strtold(text.c_str(), nullptr);
}

double parseNumber(const QString& text, bool* ok) {
    auto fail = [ok]() {
        if (ok)
            *ok = false;
        return 0.0;
    };
    QString t = text.trimmed();
    if (t.isEmpty())
        return fail();
    QString sign;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        if (t[0] == QLatin1Char('-'))
            sign = QStringLiteral("-");
        t = t.mid(1).trimmed();
    }
    const int comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0 && t.indexOf(QLatin1Char(','), comma + 1) >= 0)
        return fail();
    QString intPart = comma >= 0 ? t.left(comma) : t;
    QString fracPart = comma >= 0 ? t.mid(comma + 1) : QString();
    const int dots = intPart.count(QLatin1Char('.'));
    if (comma < 0 && dots == 1) {
        // "1234.56": a lone dot without a comma is a decimal point.
        const int dot = intPart.indexOf(QLatin1Char('.'));
        fracPart = intPart.mid(dot + 1);
        intPart = intPart.left(dot);
    } else if (dots > 0) {
        // Thousands separators: groups of three digits after the first.
        const QStringList groups = intPart.split(QLatin1Char('.'));
        if (groups[0].isEmpty() || groups[0].size() > 3)
            return fail();
        for (int i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3)
                return fail();
        intPart = groups.join(QString());
    }
    if (intPart.isEmpty() && fracPart.isEmpty())
        return fail();
    for (QChar c : intPart + fracPart)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return fail();
    const QString plain = sign + (intPart.isEmpty() ? QStringLiteral("0") : intPart) +
                          (fracPart.isEmpty() ? QString() : QStringLiteral(".") + fracPart);
    bool converted = false;
    const double value = plain.toDouble(&converted);
    if (!converted || !std::isfinite(value))
        return fail();
    if (ok)
        *ok = true;
    return value == 0.0 ? 0.0 : value;
}

QString formatNumber(double value, const QString& mask) {
    if (!std::isfinite(value))
        return QString();
    if (mask.isEmpty()) {
        if (value == 0.0)
            return QStringLiteral("0");
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf))
            .replace(QLatin1Char('.'), QLatin1Char(','));
    }
    // Mask in the platform's notation: ',' asks for thousands separators, the
    // part after '.' gives the decimals ('0' always shown, '#' only when not zero).
    const int point = mask.indexOf(QLatin1Char('.'));
    const QString intMask = point >= 0 ? mask.left(point) : mask;
    const QString fracMask = point >= 0 ? mask.mid(point + 1) : QString();
    const bool grouping = intMask.contains(QLatin1Char(','));
    const int decimals = static_cast<int>(fracMask.size());
    const int required = static_cast<int>(fracMask.count(QLatin1Char('0')));
    int minIntDigits = static_cast<int>(intMask.count(QLatin1Char('0')));

    std::string intDigits, fracDigits;
    roundedParts(value, decimals, &intDigits, &fracDigits);
    while (static_cast<int>(fracDigits.size()) > required && !fracDigits.empty() &&
           fracDigits.back() == '0')
        fracDigits.pop_back();
    QString intText = QString::fromLatin1(intDigits.c_str());
    if (intText == QLatin1String("0") && minIntDigits == 0)
        intText.clear();
    if (intText.size() < minIntDigits)
        intText.prepend(QString(minIntDigits - intText.size(), QLatin1Char('0')));
    if (grouping) {
        for (int i = static_cast<int>(intText.size()) - 3; i > 0; i -= 3)
            intText.insert(i, QLatin1Char('.'));
    }
    QString out = intText;
    if (!fracDigits.empty())
        out += QLatin1Char(',') + QString::fromLatin1(fracDigits.c_str());
    const bool isZero = intDigits == "0" && fracDigits.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !isZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace eventos::client
