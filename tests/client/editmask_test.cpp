// The product-tree code mask as a display format: stored codes shown with the
// mask's literals.
#include "platform/client/editmask.h"
#include "platform/dataset/dataset.h"

#include <gtest/gtest.h>

using namespace eventos::client;
using eventos::dataset::DataSet;
using eventos::dataset::FieldDef;

TEST(EditMaskText, StoredCodesReadWithTheMasksLiterals) {
    struct {
        const char* mask;
        const char* stored;
        const char* shown;
    } cases[] = {
        // Stored without the literals, as the masked edits save them.
        {.mask = "9.99.9999;0; ", .stored = "1010001", .shown = "1.01.0001"},
        {.mask = "99.99.999", .stored = "1234567", .shown = "12.34.567"},
        {.mask = "99.99.999;0;_", .stored = "1234567", .shown = "12.34.567"},
        // Shorter codes (upper levels of the tree) stop after their last character.
        {.mask = "9.99.9999;0; ", .stored = "101", .shown = "1.01"},
        {.mask = "9.99.9999;0; ", .stored = "1", .shown = "1"},
        {.mask = "9.99.9999;0; ", .stored = "10", .shown = "1.0"},
        // Padding of a fixed-size field is not part of the code.
        {.mask = "9.99.9999;0; ", .stored = "101    ", .shown = "1.01"},
        // A longer code keeps its rest: nothing stored is hidden.
        {.mask = "9.99;0; ", .stored = "101234", .shown = "1.01234"},
        // Already in the mask's shape, or no mask: as stored.
        {.mask = "9.99.9999;0; ", .stored = "1.01.0001", .shown = "1.01.0001"},
        {.mask = "9.99.9999;1;_", .stored = "1.01", .shown = "1.01"},
        {.mask = "99.99.999", .stored = "12.34.567", .shown = "12.34.567"},
        {.mask = "", .stored = "1010001", .shown = "1010001"},
        {.mask = ";0; ", .stored = "1010001", .shown = "1010001"},
        {.mask = "9.99.9999;0; ", .stored = "", .shown = ""},
        // Escaped literals, letter case and the leading "!".
        {.mask = "\\A99-99;0; ", .stored = "1234", .shown = "A12-34"},
        {.mask = ">LL-999;0; ", .stored = "ab123", .shown = "AB-123"},
        {.mask = "<LL-<>L;0; ", .stored = "ABC", .shown = "ab-C"},
        {.mask = "!99/99;0; ", .stored = "1231", .shown = "12/31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.shown),
                  FormatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.stored)))
            << "mask \"" << c.mask << "\", stored \"" << c.stored << "\"";
}

TEST(EditMaskText, ParsesTheMasksThreeParts) {
    const EditMask m = EditMask::parse(QStringLiteral("9.99\\-9;0; "));
    EXPECT_FALSE(m.keepLiterals);
    EXPECT_EQ(QChar(' '), m.blank);
    EXPECT_EQ(4, m.inputCount());
    ASSERT_EQ(6, m.positions.size());
    EXPECT_TRUE(m.positions[1].literal);
    EXPECT_EQ(QChar('.'), m.positions[1].ch);
    EXPECT_TRUE(m.positions[4].literal);
    EXPECT_EQ(QChar('-'), m.positions[4].ch);
    const EditMask plain = EditMask::parse(QStringLiteral("99"));
    EXPECT_TRUE(plain.keepLiterals);
    EXPECT_EQ(QChar('_'), plain.blank);
}

// Attached to a field, the mask shapes its display text (grids, pick lists)
// for every row, while the value and the edit text stay as stored.
TEST(EditMaskText, AFieldShowsItsCodeWithTheMask) {
    DataSet set("cdsItemOrca", {FieldDef::string("CDARVPROD", 20, "Produto"),
                                FieldDef::string("NMPRODUTO", 50, "Nome")});
    set.createDataSet();
    for (const char* code : {"1010001", "2020002", ""}) {
        set.append();
        set.fieldByName("CDARVPROD").setAsString(QString::fromLatin1(code));
        set.fieldByName("NMPRODUTO").setAsString(QStringLiteral("Produto"));
        set.post();
    }
    set.first();
    auto& code = set.fieldByName("CDARVPROD");
    showWithMask(code, QStringLiteral("9.99.9999;0; "));
    EXPECT_EQ(QStringLiteral("9.99.9999;0; "), code.editMask);
    EXPECT_EQ(QStringLiteral("1.01.0001"), code.displayText());
    EXPECT_EQ(QStringLiteral("1010001"), code.editText());
    EXPECT_EQ(QStringLiteral("1010001"), code.asString());
    EXPECT_EQ(QStringLiteral("2.02.0002"), set.displayTextAt(1, code.index()));
    EXPECT_EQ(QString(), set.displayTextAt(2, code.index()));
    showWithMask(code, QString());
    EXPECT_EQ(QStringLiteral("1010001"), code.displayText());
    EXPECT_TRUE(code.editMask.isEmpty());
}

// Typed into an edit, a code takes the mask's shape at every key, and the
// cursor stays among the same typed characters.
TEST(EditMaskText, ACodeTakesItsShapeWhileItIsTyped) {
    struct {
        const char* mask;
        const char* text;
        int cursor;
        const char* shaped;
        int cursorAfter;
    } cases[] = {
        {"9.99.9999", "1", 1, "1", 1},
        {"9.99.9999", "10", 2, "1.0", 3},
        {"9.99.9999", "1.010", 5, "1.01.0", 6},
        {"9.99.9999", "1010001", 7, "1.01.0001", 9},
        {"9.99.9999", "1.01.0001", 9, "1.01.0001", 9},
        {"9.99.9999", "1.", 2, "1", 1},           // a backspace over "1.0"
        {"9.99.9999", "15.0", 2, "1.50", 3},      // "5" typed after the "1" of "1.0"
        {"9.99.9999;0; ", "A01000b", 7, "A.01.000b", 9},
        {"", "1010001", 7, "1010001", 7},         // no mask
    };
    for (const auto& c : cases) {
        int cursor = c.cursor;
        EXPECT_EQ(QString::fromLatin1(c.shaped),
                  ShapeWhileTyping(QString::fromLatin1(c.mask), QString::fromLatin1(c.text), &cursor))
            << c.mask << " " << c.text;
        EXPECT_EQ(c.cursorAfter, cursor) << c.mask << " " << c.text;
    }
    EXPECT_EQ(QStringLiteral("1010001"),
              StripMaskLiterals(QStringLiteral("9.99.9999"), QStringLiteral("1.01.0001")));
}
