#pragma once
// The event duration: typed as HHMM in a "99:99" masked edit, stored in the
// header as hours with the minutes as a fraction (QTHREVENTO, 8 decimals).
// Minutes have no upper limit: 00:75 is an hour and a quarter.
#include <QString>
#include <QVariant>

namespace eventos::screen {

// Normalises an HHMM text: each half left-padded with zeros, a blank half
// "00"; an empty or blank text stays empty ("4 3 " -> "0403", " 5" -> "0500").
QString Ajusta_Hora(const QString& text);

// Hours of an HHMM text: HH + MM / 60, rounded to 8 decimals; blank halves
// count as 0. A half that is not a number ends in ValCons_Inv (MensErro).
double StTimeToReal(const QString& text);

// The HHMM text that shows a stored duration (null or zero: "0000"): whole
// hours and the remaining minutes rounded to the nearest minute. Durations of
// 100 h and more cannot be written with two hour digits; up to 99:99 (the
// most a user can type, 100.65 h) they are shown as 99 hours and the minutes
// beyond them, so that posting the header again stores the same value. Longer
// durations (written by other programs) show the longest text, "9999".
QString RealToStTime(const QVariant& hours);

} // namespace eventos::screen
