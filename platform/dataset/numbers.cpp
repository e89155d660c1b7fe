#include "platform/dataset/numbers.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace eventos::dataset {

namespace {

// Decimal digits standing for digits x 10^exp10, the last digit having place
// value 10^exp10. Zero is the single digit "0".
struct Digits {
    std::string digits;
    int exp10 = 0;
};

// A finite, non-negative value in decimal scientific form, `precision`
// significant digits (0: the shortest text that gives back the same double),
// trailing zeros dropped.
Digits toDigits(double v, int precision) {
    char buf[64];
    const std::to_chars_result r =
        precision > 0
            ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1)
            : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string text(buf, r.ptr);
    const auto e = text.find('e');
    Digits d;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            d.digits.push_back(text[i]);
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    // The exponent names the first digit's place; move it to the last one.
    d.exp10 = std::atoi(text.c_str() + e + 1) - static_cast<int>(d.digits.size()) + 1;
    if (d.digits == "0")
        d.exp10 = 0;
    return d;
}

// The value as a person reads it: the shortest text that gives back the same
// double, with the noise of binary arithmetic (1.0049999999999999 for 1.005)
// taken off at 15 significant digits, the precision a double always carries.
Digits readable(double v) {
    Digits shortest = toDigits(v, 0);
    if (shortest.digits.size() <= 15)
        return shortest;
    return toDigits(v, 15);
}

// Rounds half away from zero so that no digit stands below 10^-decimals.
Digits rounded(const Digits& d, int decimals) {
    Digits out;
    out.exp10 = -decimals;
    const int dropped = out.exp10 - d.exp10; // digits below the last kept place
    if (dropped <= 0) {
        out.digits = d.digits;
        out.digits.append(static_cast<std::size_t>(-dropped), '0');
        return out;
    }
    const int keep = static_cast<int>(d.digits.size()) - dropped;
    if (keep < 0) {
        // Everything lies more than one place below the last kept one.
        out.digits.assign(1, '0'); // not = "0": GCC 12 -O3 warns falsely (-Wrestrict)
        return out;
    }
    out.digits = d.digits.substr(0, static_cast<std::size_t>(keep));
    if (d.digits[static_cast<std::size_t>(keep)] >= '5') {
        int i = keep - 1;
        for (; i >= 0; --i) {
            char& c = out.digits[static_cast<std::size_t>(i)];
            if (c == '9') {
                c = '0';
            } else {
                ++c;
                break;
            }
        }
        if (i < 0)
            out.digits.insert(out.digits.begin(), '1');
    }
    if (out.digits.empty())
        out.digits.assign(1, '0');
    return out;
}

bool isZero(const Digits& d) {
    return d.digits.find_first_not_of('0') == std::string::npos;
}

// Integer part (no leading zeros, at least "0") and fraction digits of d.
void split(const Digits& d, std::string* intPart, std::string* fracPart) {
    std::string digits = d.digits;
    if (d.exp10 >= 0) {
        digits.append(static_cast<std::size_t>(d.exp10), '0');
        fracPart->clear();
    } else {
        const auto fracLen = static_cast<std::size_t>(-d.exp10);
        if (digits.size() <= fracLen)
            digits.insert(0, fracLen + 1 - digits.size(), '0');
        *fracPart = digits.substr(digits.size() - fracLen);
        digits.resize(digits.size() - fracLen);
    }
    const auto nz = digits.find_first_not_of('0');
    *intPart = nz == std::string::npos ? std::string("0") : digits.substr(nz);
}

// The shortest readable form with the given decimal separator.
QString shortestText(double value, QChar point) {
    const Digits d = readable(std::fabs(value));
    std::string intPart, fracPart;
    split(d, &intPart, &fracPart);
    QString out = QString::fromLatin1(intPart.c_str());
    if (!fracPart.empty())
        out += point + QString::fromLatin1(fracPart.c_str());
    if (value < 0 && !isZero(d))
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

// Powers of ten that long double holds exactly.
static const long double kScale[] = {1e0L, 1e1L, 1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                     1e8L, 1e9L, 1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L};

long double roundDecimal(long double x, int decimals) {
    if (!std::isfinite(x) || x == 0.0L)
        return x == 0.0L ? 0.0L : x;
    const bool negative = x < 0;
    // Most values lie nowhere near a half of the last kept place: rounding the
    // binary value then gives what rounding its decimal reading gives, with no
    // text in between. Close to a half (within what 15 significant digits may
    // move), the decimal reading decides below. Lines are summed by the
    // thousand after every posted line: this is their hot path.
    if (decimals >= 0 && decimals <= 15) {
        const long double y =
            static_cast<long double>(static_cast<double>(negative ? -x : x)) * kScale[decimals];
        const long double whole = std::floor(y);
        const long double half = std::fabs(y - whole - 0.5L);
        if (y < 1e13L && half > y * 1e-14L + 1e-300L) {
            const long double r = y - whole > 0.5L ? whole + 1.0L : whole;
            if (r == 0.0L)
                return 0.0L;
            const long double out = r / kScale[decimals];
            return negative ? -out : out;
        }
    }
    const Digits r = rounded(readable(static_cast<double>(negative ? -x : x)), decimals);
    if (isZero(r))
        return 0.0L; // never -0, which would show as "-0,00"
    if (r.digits.size() <= 18 && decimals >= 0 && decimals <= 15) {
        // An exact integer over an exact power of ten: the division rounds
        // once, to the same value the text would read as.
        unsigned long long n = 0;
        for (char c : r.digits)
            n = n * 10 + static_cast<unsigned long long>(c - '0');
        const long double out = static_cast<long double>(n) / kScale[decimals];
        return negative ? -out : out;
    }
    const std::string text = (negative ? "-" : "") + r.digits + "e" + std::to_string(r.exp10);
    return std::strtold(text.c_str(), nullptr);
}

QString plainNumber(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    return shortestText(value, QLatin1Char('.'));
}

QString formatNumber(double value, const QString& mask) {
    if (!std::isfinite(value))
        return QString();
    if (mask.trimmed().isEmpty())
        return shortestText(value, QLatin1Char(','));
    // Mask in the platform's notation: ',' asks for thousands separators, the
    // part after '.' gives the decimals ('0' always shown, '#' only when not zero).
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    const QString intMask = point >= 0 ? mask.left(point) : mask;
    const QString fracMask = point >= 0 ? mask.mid(point + 1) : QString();
    const bool grouping = intMask.contains(QLatin1Char(','));
    const int required = static_cast<int>(fracMask.count(QLatin1Char('0')));
    const int decimals = required + static_cast<int>(fracMask.count(QLatin1Char('#')));
    const int minIntDigits = static_cast<int>(intMask.count(QLatin1Char('0')));

    const Digits r = rounded(readable(std::fabs(value)), decimals);
    std::string intDigits, fracDigits;
    split(r, &intDigits, &fracDigits);
    while (static_cast<int>(fracDigits.size()) > required && fracDigits.back() == '0')
        fracDigits.pop_back();
    QString intText = QString::fromLatin1(intDigits.c_str());
    if (intText == QLatin1String("0") && minIntDigits == 0)
        intText.clear();
    if (intText.size() < minIntDigits)
        intText.prepend(QString(minIntDigits - intText.size(), QLatin1Char('0')));
    if (grouping) {
        for (qsizetype i = intText.size() - 3; i > 0; i -= 3)
            intText.insert(i, QLatin1Char('.'));
    }
    QString out = intText;
    if (!fracDigits.empty())
        out += QLatin1Char(',') + QString::fromLatin1(fracDigits.c_str());
    if (value < 0 && !isZero(r))
        out.prepend(QLatin1Char('-'));
    return out;
}

bool parseNumberText(const QString& text, double* value) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    QString sign;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        if (t[0] == QLatin1Char('-'))
            sign = QStringLiteral("-");
        t = t.mid(1).trimmed();
    }
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0 && t.indexOf(QLatin1Char(','), comma + 1) >= 0)
        return false;
    QString intPart = comma >= 0 ? t.left(comma) : t;
    QString fracPart = comma >= 0 ? t.mid(comma + 1) : QString();
    const qsizetype dots = intPart.count(QLatin1Char('.'));
    if (comma < 0 && dots == 1) {
        // "1234.56": a lone dot without a comma is a decimal point.
        const qsizetype dot = intPart.indexOf(QLatin1Char('.'));
        fracPart = intPart.mid(dot + 1);
        intPart = intPart.left(dot);
    } else if (dots > 0) {
        // Thousands separators: groups of three digits after the first, so a
        // slip such as "1.23,4" is refused rather than read as 123,4.
        const QStringList groups = intPart.split(QLatin1Char('.'));
        if (groups[0].isEmpty() || groups[0].size() > 3)
            return false;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3)
                return false;
        intPart = groups.join(QString());
    }
    if (intPart.isEmpty() && fracPart.isEmpty())
        return false;
    for (QChar c : intPart + fracPart)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const QString plain = sign + (intPart.isEmpty() ? QStringLiteral("0") : intPart) +
                          (fracPart.isEmpty() ? QString() : QStringLiteral(".") + fracPart);
    bool converted = false;
    const double d = plain.toDouble(&converted);
    if (!converted || !std::isfinite(d))
        return false;
    *value = d == 0.0 ? 0.0 : d; // "-0" is zero, not a negative zero
    return true;
}

} // namespace eventos::dataset
