#pragma once
// Numbers as people read and type them (pt-BR: decimal comma, thousands dots),
// and decimal rounding on the value as it reads rather than on its binary form.
// The one implementation behind the record sets, the packets and the client
// helpers (RoundDec, parseNumber, formatNumber). QtCore only.
#include <QString>

namespace eventos::dataset {

// x rounded to `decimals` places (a negative count rounds to tens, hundreds...),
// half away from zero on the decimal value as it reads: 2.675 -> 2.68,
// 1.005 -> 1.01, -2.675 -> -2.68. A result of zero is never -0; NaN and
// infinities come back unchanged.
long double roundDecimal(long double x, int decimals);

// Number masks of the field formats: "#,##0.00", "#,##0.000" (thousands dots,
// decimal comma) and "0.00", "0.000" (no thousands separator), rounded half away
// from zero on the value as it reads (2.675 -> "2,68"). A '0' always shows its
// digit, a '#' after the point only when it is not a trailing zero. An empty
// mask gives the shortest form with a decimal comma ("1234,5"). NaN and
// infinities give an empty text.
QString formatNumber(double value, const QString& mask);
// The shortest plain C form of a number, without exponent ("1234.5", "-0.25").
QString plainNumber(double value);

// Number text as typed or stored: "1234,5" and "1.234,5" (pt-BR), or "1234.5"
// (a single dot and no comma is a decimal point). Thousands dots must stand
// between groups of three digits; a sign may lead. Blanks around are ignored.
// Returns false, leaving *value alone, for anything else (letters, exponents,
// misplaced dots, an empty text).
bool parseNumberText(const QString& text, double* value);

} // namespace eventos::dataset
