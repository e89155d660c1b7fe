#pragma once
// Text and number helpers of the client library (pt-BR conventions).
#include <QString>

namespace eventos::dataset {
class Field;
}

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
// A number as a user types it (pt-BR): "1500", "1500,25", "1.500", "1.500,25".
// A dot only ever separates thousands, so "1.5" or "1.50" is no number here:
// a point typed for a decimal is refused, never read as a thousandth of what
// was meant. Sets *ok; returns 0 when the text is not such a number.
double parseTypedNumber(const QString& text, bool* ok = nullptr);
// Whether text can still become such a number as more is typed after it:
// "1." and "1.5" can ("1.500"), "1.5," or "1.5.0" cannot. An empty text can.
bool isTypedNumberPrefix(const QString& text);
// The message for a typed text that is not a number.
QString textoNaoNumero(const QString& text);
// Writes what a user typed into the field: a number field reads it as
// parseTypedNumber does and refuses anything else with textoNaoNumero (a
// DataSetError, which the guard at Qt's entry points shows); other fields take
// the text as it is. An empty text empties a number field.
void setTypedText(dataset::Field& field, const QString& text);

// Number masks: "#,##0.00", "#,##0.000" (thousands dots, decimal comma) and
// "0.00", "0.000" (no thousands separator). Empty mask: shortest form with comma.
QString formatNumber(double value, const QString& mask);

} // namespace eventos::client
