#pragma once
// The decimal-comma rule of the number columns of the item and labour grids:
// one comma at most, never a comma first, and no value above nine nines.
#include <QString>

class QKeyEvent;

namespace eventos::dataset {
class Field;
}
namespace eventos::widgets {
class TDBGrid;
}

namespace eventos::screen {

// The highest value a number column of the budget grids takes.
inline constexpr double kLimiteVirgula = 999999999.0;

// Judges the key (a typed character or a paste) about to go into the column
// fieldName of the grid, as the cell's text will read once the key is in at the
// cursor (over the selection, if any). Returns true when the key must be
// dropped: a comma into an empty text or next to another comma, a digit that
// takes the value above kLimiteVirgula, any letter or other character that is
// no part of a number (signs aside). A dot separates thousands: a digit, dot or
// paste that leaves a text that cannot be, or become, a number typed so
// ("1.5," or "1.5.0"; "1.5" itself may still become "1.500") is reported
// (MensErro) and dropped. Other columns and other keys pass untouched.
bool Vd_Virgula(widgets::TDBGrid& grid, const QString& fieldName, QKeyEvent* key);

// The text that the key would leave in the column's cell editor ("" for a
// closed cell, which a typed key replaces); the key's text for the insertion,
// the clipboard's for a paste.
QString textoAposTecla(widgets::TDBGrid& grid, const QString& fieldName, QKeyEvent* key);

// The same limit once the value is in its field, for whatever the key filter
// could not see (drag and drop, a context-menu paste): a value below 0 or
// above kLimiteVirgula is reported (MensErro). An empty value passes.
void Vd_LimiteVirgula(const dataset::Field& field);
// The test and the message behind Vd_LimiteVirgula, for callers that move the
// focus before they report.
bool foraDoLimiteVirgula(const dataset::Field& field);
QString textoLimiteVirgula();

} // namespace eventos::screen
