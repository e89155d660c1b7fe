#pragma once
// Text and number helpers of the client library (pt-BR conventions).
#include <QString>

namespace eventos::client {

// True for an empty text or one of blanks only.
bool EmptyString(const QString& s);
// Blanks removed at both ends.
QString AllTrim(const QString& s);
// The code left-padded with zeros to n characters (after trimming); a blank or
// empty text gives "". A longer text is returned trimmed, not cut.
QString Ajusta(const QString& s, int n);
// x rounded to d decimals, half away from zero on the decimal value as it reads:
// 2.675 -> 2.68, 1.005 -> 1.01, -2.675 -> -2.68. Works in long double.
long double RoundDec(long double x, int d);

// pt-BR number text: "1.234,56" or "1234,56" (or "1234.56" with a single dot and
// no comma). Sets *ok; returns 0 when the text is not a number.
double parseNumber(const QString& text, bool* ok = nullptr);
// Number masks: "#,##0.00", "#,##0.000" (thousands dots, decimal comma) and
// "0.00", "0.000" (no thousands separator). Empty mask: shortest form with comma.
QString formatNumber(double value, const QString& mask);

} // namespace eventos::client
