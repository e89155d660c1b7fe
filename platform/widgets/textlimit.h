#pragma once
// Text limits of line edits in characters (Unicode code points), as fields and
// the database count a text. QLineEdit::maxLength counts UTF-16 units: a title
// of 100 characters holding an emoji could not be typed whole, and a pasted
// text was cut inside a character.
#include <QString>

class QKeyEvent;
class QLineEdit;

namespace eventos::widgets {

// Holds the edit to at most n characters however its text changes: a typed
// character past the limit is refused; a pasted, dropped or set text keeps
// what fits (the text just inserted gives way, the text around it stays),
// never cut inside a character. n <= 0 lifts the limit. The limit is the
// edit's validator: an edit with a validator of its own cannot take one.
void setCharacterLimit(QLineEdit* edit, int n);
// The edit's limit in characters; 0 when it has none.
int characterLimit(const QLineEdit* edit);

// The key types a printable character (also one outside the Basic
// Multilingual Plane, whose text holds two UTF-16 units).
bool typesCharacter(const QKeyEvent* event);

} // namespace eventos::widgets
