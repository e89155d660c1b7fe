/*
 * Checks the client's text and number helpers, mostly through tables of cases that one loop runs
 * and whose failures name the case. The text cases fix what counts as blank and how codes are
 * padded. The number cases cover rounding first, then reading and writing Brazilian notation,
 * where a comma marks the decimals and dots group the thousands. Reading and writing are also run
 * against each other, so a change to one that the other does not follow shows up here. Typed input
 * has a stricter reader than stored text, with a companion that judges whether unfinished text can
 * still become a number.
 */
#include "platform/client/helpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace eventos::client;

// Blanks around the text go before the padding, so " 7 " at width 2 gives "07". Blank text stays
// empty instead of turning into a code of zeros, and a text longer than the width comes back
// whole: "12345" at width 3 is not cut.
TEST(Helpers, AjustaPadsCodesWithZeros) {
    struct {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {
        {"1", 3, "001"},         {"01", 3, "001"},  {"001", 3, "001"}, {" 7 ", 2, "07"},
        {"1", 10, "0000000001"}, {"", 4, ""},       {"    ", 4, ""},   {"\t", 2, ""},
        {"12345", 3, "12345"},   {"A1", 4, "00A1"}, {"9", 1, "9"},     {"  42", 4, "0042"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.expected), Ajusta(QString::fromUtf8(c.text), c.width))
            << "Ajusta(\"" << c.text << "\", " << c.width << ")";
}

// Tabs and newlines count as blank just like spaces. Trimming touches the two ends and leaves
// inner blanks, so "a b" is unchanged.
TEST(Helpers, EmptyStringAndAllTrim) {
    struct {
        const char* text;
        bool empty;
        const char* trimmed;
    } cases[] = {
        {"", true, ""},      {"   ", true, ""},     {" \t\n", true, ""},
        {" a ", false, "a"}, {"a b", false, "a b"}, {"  00:30", false, "00:30"},
        {"x  ", false, "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.empty, EmptyString(QString::fromUtf8(c.text))) << '"' << c.text << '"';
        EXPECT_EQ(QString::fromUtf8(c.trimmed), AllTrim(QString::fromUtf8(c.text)))
            << '"' << c.text << '"';
    }
}

// The double nearest 2.675 lies slightly below it, so rounding the binary value would give 2.67;
// the table wants 2.68, as on paper. Negative decimals round to the left of the comma: 125 at -1
// gives 130.
TEST(Helpers, RoundDecRoundsHalfAwayFromZeroOnTheDecimalValue) {
    struct {
        long double value;
        int decimals;
        double expected;
    } cases[] = {
        {2.675, 2, 2.68},
        {1.005, 2, 1.01},
        {0.006, 2, 0.01},
        {0.005, 2, 0.01},
        {0.004, 2, 0.0},
        {0.0049, 2, 0.0},
        {-2.675, 2, -2.68},
        {-1.005, 2, -1.01},
        {-0.006, 2, -0.01},
        {-0.004, 2, 0.0},
        {2.5, 0, 3.0},
        {-2.5, 0, -3.0},
        {1.4999, 0, 1.0},
        {2.665, 2, 2.67},
        {1.115, 2, 1.12},
        {0.285, 2, 0.29},
        {99.995, 2, 100.0},
        {999999.995, 2, 1000000.0},
        {1234567.125, 2, 1234567.13},
        {1.08333333333, 8, 1.08333333},
        {2.5L / 60.0L, 8, 0.04166667},
        {12.344, 2, 12.34},
        {0.0, 2, 0.0},
        {7.0, 2, 7.0},
        {125.0, -1, 130.0},
        {1.1 * 1.1, 2, 1.21},
        {3.0L * 0.895L, 2, 2.69},
        {0.1L + 0.2L, 2, 0.3},
    };
    // The comparison is exact, without a tolerance: the result must be the very double that the
    // expected literal stands for.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, static_cast<double>(RoundDec(c.value, c.decimals)))
            << "RoundDec(" << static_cast<double>(c.value) << ", " << c.decimals << ")";
}

// The sign needs its own check because -0.0 == 0.0, so the -0.004 row of the table above would
// pass with a negative zero too.
TEST(Helpers, RoundDecNeverGivesNegativeZeroAndKeepsNonFiniteValues) {
    EXPECT_FALSE(std::signbit(static_cast<double>(RoundDec(-0.001L, 2))));
    EXPECT_TRUE(std::isnan(static_cast<double>(RoundDec(NAN, 2))));
    EXPECT_TRUE(std::isinf(static_cast<double>(RoundDec(INFINITY, 2))));
}

TEST(Helpers, RoundDecKeepsRunningTotalsOfRoundedValuesExact) {
    // Summing rounded values must not drift: 0.01 added 100 times after
    // rounding each step is exactly what 1.00 rounds to.
    long double total = 0;
    for (int i = 0; i < 100; ++i)
        total = RoundDec(total + RoundDec(0.005L, 2), 2);
    EXPECT_EQ(1.0, static_cast<double>(total));
}

// With a comma present the dots are thousands and must close groups of three, so "1.23,4" is
// refused. In "1234.56" the single dot is the decimal point. A blank may follow the sign but not
// split the digits.
TEST(Helpers, ParseNumberReadsBrazilianNotation) {
    struct {
        const char* text;
        bool ok;
        double expected;
    } cases[] = {
        {"1.234,56", true, 1234.56},
        {"1234,56", true, 1234.56},
        {"1234.56", true, 1234.56},
        {"-1.234,56", true, -1234.56},
        {" 12 ", true, 12.0},
        {"0,5", true, 0.5},
        {",5", true, 0.5},
        {"+3", true, 3.0},
        {"1.234.567", true, 1234567.0},
        {"1.234.567,8", true, 1234567.8},
        {"10,", true, 10.0},
        {"- 2,5", true, -2.5},
        {"", false, 0.0},
        {"   ", false, 0.0},
        {"abc", false, 0.0},
        {"1,2,3", false, 0.0},
        {"1.23,4", false, 0.0},
        {"12a", false, 0.0},
        {"-", false, 0.0},
        {",", false, 0.0},
        {"1.2345,6", false, 0.0},
        {"1e5", false, 0.0},
        {"nan", false, 0.0},
        {"1 234", false, 0.0},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a parser that leaves the flag
        // untouched fails in both directions.
        bool ok = !c.ok;
        const double value = parseNumber(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(c.ok, ok) << '"' << c.text << '"';
        EXPECT_EQ(c.expected, value) << '"' << c.text << '"';
    }
}

// The mask is written with a comma for grouping and a dot for decimals, while the output swaps
// them. Rounding comes before grouping: 999.995 becomes 1000.00 and then "1.000,00". A value that
// rounds to zero loses its minus sign, and an empty mask shows just the decimals the number has.
TEST(Helpers, FormatNumberAppliesTheMasks) {
    struct {
        double value;
        const char* mask;
        const char* expected;
    } cases[] = {
        {1234.5, "#,##0.00", "1.234,50"},
        {0.0, "#,##0.00", "0,00"},
        {0.5, "#,##0.00", "0,50"},
        {100.0, "#,##0.00", "100,00"},
        {1000000.0, "#,##0.00", "1.000.000,00"},
        {-1234567.891, "#,##0.000", "-1.234.567,891"},
        {999.995, "#,##0.00", "1.000,00"},
        {2.675, "#,##0.00", "2,68"},
        {-2.675, "#,##0.00", "-2,68"},
        {-0.001, "#,##0.00", "0,00"},
        {2.675, "0.00", "2,68"},
        {1234.5, "0.00", "1234,50"},
        {1234.5, "0.000", "1234,500"},
        {-12.0005, "0.000", "-12,001"},
        {1.5, "", "1,5"},
        {-20.0, "", "-20"},
        {0.0, "", "0"},
        {12.0, "0", "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.expected), formatNumber(c.value, QString::fromUtf8(c.mask)))
            << c.value << " with \"" << c.mask << '"';
}

TEST(Helpers, FormattedNumbersParseBack) {
    // None of these has more than two decimals, so the masks drop nothing and the exact comparison
    // holds.
    const double values[] = {0.0, 0.01, 1.5, 12.34, 1234.56, -98765.43, 1000000.0};
    for (double v : values)
        for (const char* mask : {"#,##0.00", "0.00"}) {
            bool ok = false;
            EXPECT_EQ(v, parseNumber(formatNumber(v, QString::fromUtf8(mask)), &ok))
                << v << " with " << mask;
            EXPECT_TRUE(ok);
        }
}

// A number as typed: the dot only ever separates thousands, so a point typed
// for a decimal is refused instead of being read as a thousandth.
TEST(Helpers, ATypedNumberReadsItsDotsAsThousandsOnly) {
    struct {
        const char* text;
        bool number;  // parseTypedNumber
        double value; // when it is one
        // "1.5" is no number yet, but two more digits make it "1.500". "1.5000" has too many
        // digits after its dot, and the comma in "1.5," closes a group that is still short, so
        // neither can be saved by typing on. Empty text is a valid start although it is no number.
        bool prefix;  // may still become one as more is typed
    } cases[] = {
        {"1500", true, 1500, true},
        {"1.500", true, 1500, true},
        {"1.500,25", true, 1500.25, true},
        {"12.345.678", true, 12345678, true},
        {"0,5", true, 0.5, true},
        {"1,5", true, 1.5, true},
        {"1.5", false, 0, true}, // on its way to "1.500"
        {"1.", false, 0, true},
        {"1.50", false, 0, true},
        {"1.5000", false, 0, false},
        {"1.5,", false, 0, false},
        {"1.23,4", false, 0, false},
        {"1.5.0", false, 0, false},
        {"1234.500", false, 0, false}, // a first group of four
        {".500", false, 0, false},
        {"abc1", false, 0, false},
        {"", false, 0, true},
    };
    for (const auto& c : cases) {
        // Starts true, so the refused rows show that the parser clears it.
        bool ok = true;
        const double v = parseTypedNumber(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(c.number, ok) << c.text;
        EXPECT_EQ(c.value, v) << c.text;
        EXPECT_EQ(c.prefix, isTypedNumberPrefix(QString::fromLatin1(c.text))) << c.text;
    }
    EXPECT_EQ(QString::fromUtf8("\"1.5\" não é um número: o ponto separa os milhares (1.500 é mil "
                                "e quinhentos). Use a vírgula para os decimais, por exemplo 1,5."),
              textoNaoNumero(QStringLiteral("1.5")));
}
