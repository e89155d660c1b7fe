#pragma once
// Edit masks in the form "body;keepLiterals;blank" ("9.99.9999;0; ", ">aaaa;0; "),
// as the masked edits take them and as the product-tree code mask (DBPict(0))
// comes, and the stored text shown with its mask. QtCore only.
//
// Body: 0 a required digit, 9 an optional digit, # a digit or sign, L/l a
// letter, A/a a letter or digit, C/c any character (upper case: required);
// > upper case and < lower case for what follows, <> neither; \ takes the
// next character literally; a leading ! is accepted and ignored; anything
// else is a literal. keepLiterals 0: the value is stored without the literals.
#include <QList>
#include <QString>

namespace eventos::dataset {
class Field;
}

namespace eventos::client {

struct EditMask {
    enum class LetterCase { Keep, Upper, Lower };
    struct Slot {
        bool literal = false;
        QChar ch; // the literal, or the mask character of an input position
        LetterCase letterCase = LetterCase::Keep;
    };
    QList<Slot> positions;
    bool keepLiterals = true;
    QChar blank = QLatin1Char('_');

    static EditMask parse(const QString& mask);
    int inputCount() const;
};

// The stored text as the mask shows it: the text's characters fill the input
// positions in order (in the mask's letter case) and the literals stand
// between them ("1010001" with "9.99.9999;0; " reads "1.01.0001"). A shorter
// text stops after its last character ("101" reads "1.01"); a longer one keeps
// its rest. Trailing blanks (fixed-size fields) are dropped first. A text
// already in the mask's shape (each literal at its place, "1.01.0001"), an
// empty text and a mask without input positions leave the text as stored.
QString FormatMaskText(const QString& mask, const QString& text);

// The text of an edit as the mask shapes it while it is typed: the literals
// taken out and put back at their places ("1010" and "1.010" read "1.01.0",
// a backspace over a literal's neighbour "1.0"), so what the edit shows is
// what the mask makes of it. cursor (in and out) keeps its place among the
// typed characters. A mask without input positions leaves the text alone.
QString ShapeWhileTyping(const QString& mask, const QString& text, int* cursor);

// The text with the mask's literals taken out ("1.01.0001" -> "1010001").
QString StripMaskLiterals(const QString& mask, const QString& text);

// Gives the field the mask as its edit mask, and shows its value formatted
// with it wherever the display text is read (grids, pick lists); the edit
// text stays as stored. Replaces the field's onGetText; an empty mask leaves
// the display text as stored.
void showWithMask(eventos::dataset::Field& field, const QString& mask);

} // namespace eventos::client
