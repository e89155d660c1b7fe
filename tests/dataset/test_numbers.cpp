// Number text and rounding where the record sets, the packets and the screens'
// helpers meet: optional decimals, readable shortest forms, magnitudes far from
// money, and typed text with misplaced thousands dots.
#include "platform/dataset/dataset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace eventos::dataset;

namespace {

// EXPECT_EQ between a const char* and a std::string compares the characters and prints both sides
// readably when they differ.
std::string str(const QString& s) {
    return s.toStdString();
}

} // namespace

// Masks are written with '.' for decimals and ',' for grouping, while the output swaps the two.
// 1234.999 under "#,##0.##" rounds to 1235.00, loses both optional decimals and gains its dot,
// giving "1.235". 2.675 is stored slightly below its decimal text, yet has to round up as it
// reads.
TEST(Numbers, FormatShowsTheValueAsItReads) {
    struct {
        double value;
        const char* mask;
        const char* expected;
    } cases[] = {
        // Without a mask: no binary noise, no exponent, no thousands dots.
        {0.1 + 0.2, "", "0,3"},
        {1.0 / 3.0, "", "0,333333333333333"},
        {1e-7, "", "0,0000001"},
        {1234567.5, "", "1234567,5"},
        {-0.0, "", "0"},
        {1.5, " ", "1,5"},
        // '#' decimals show only when they are not trailing zeros.
        {2.5, "#,##0.##", "2,5"},
        {2.0, "#,##0.##", "2"},
        {2.675, "#,##0.##", "2,68"},
        {1234.999, "#,##0.##", "1.235"},
        {0.1 + 0.2, "0.0#", "0,3"},
        {0.125, "0.0#", "0,13"},
        // '0' integer places pad; far magnitudes keep every digit.
        {7.0, "000", "007"},
        {1.005, "#,##0.000", "1,005"},
        {-0.005, "0.00", "-0,01"},
        {0.0049, "0.00", "0,00"},
        {1e20, "#,##0.00", "100.000.000.000.000.000.000,00"},
        {1e-20, "#,##0.00", "0,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, str(formatNumber(c.value, QString::fromUtf8(c.mask))))
            << c.value << " with \"" << c.mask << '"';
}

TEST(Numbers, NonFiniteValuesShowNoText) {
    // Ordered comparisons with NaN are false and infinity has no digits, so these values need
    // their own way out with and without a mask.
    for (double v :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ("", str(formatNumber(v, QStringLiteral("#,##0.00")))) << v;
        EXPECT_EQ("", str(formatNumber(v, QString()))) << v;
    }
}

// This form uses a decimal point, unlike the masked one. 1.1 * 1.1 is held as about
// 1.2100000000000002; cutting to 15 significant digits leaves "1.21", and a third shows fifteen
// threes.
TEST(Numbers, PlainFormIsShortestWithoutExponent) {
    struct {
        double value;
        const char* expected;
    } cases[] = {
        {1e-7, "0.0000001"},
        {-2.675, "-2.675"},
        {1.0 / 3.0, "0.333333333333333"},
        {-0.0, "0"},
        {1e20, "100000000000000000000"},
        {1.1 * 1.1, "1.21"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, str(plainNumber(c.value))) << c.value;
}

// Ties go away from zero on both sides. Negative decimals round to the left of the point: with -2,
// 1250 is 12.5 hundreds and becomes 1300, while 1249 becomes 1200.
TEST(Numbers, RoundingFarFromMoney) {
    struct {
        long double value;
        int decimals;
        double expected;
    } cases[] = {
        {1e-20L, 2, 0.0},      {1e20L, 2, 1e20},      {0.5L, 0, 1.0},         {-0.5L, 0, -1.0},
        {1250.0L, -2, 1300.0}, {1249.0L, -2, 1200.0}, {49.0L, -2, 0.0},       {50.0L, -2, 100.0},
        {9.995L, 2, 10.0},     {-9.995L, 2, -10.0},   {0.000125L, 4, 0.0001}, {0.00015L, 4, 0.0002},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, static_cast<double>(roundDecimal(c.value, c.decimals)))
            << static_cast<double>(c.value) << " to " << c.decimals;
}

// A lone dot without a comma may be a decimal point, as in "1.2345". With a comma or several dots,
// the dots must split off groups of three digits, so "1234.567,8" fails on its first group.
TEST(Numbers, ParsingRefusesMisplacedThousandsDotsAndLeavesTheValueAlone) {
    struct {
        const char* text;
        bool ok;
        double expected;
    } cases[] = {
        {"1.23,4", false, 0},
        {"12.34.5", false, 0},
        {"1.2.3", false, 0},
        {".123,4", false, 0},
        {"1234.567,8", false, 0},
        {"--1", false, 0},
        {"+-1", false, 0},
        {"1-", false, 0},
        {"0x10", false, 0},
        {"1,5e3", false, 0},
        {"inf", false, 0},
        {"1.2345", true, 1.2345},
        {"1.234.567", true, 1234567},
        {"12.345,6", true, 12345.6},
        {"- 2,5", true, -2.5},
        {"  ,5  ", true, 0.5},
        {"+1.000,00", true, 1000},
    };
    for (const auto& c : cases) {
        // None of the cases expects -99, so finding it afterwards proves that a refused text wrote
        // nothing.
        double value = -99;
        EXPECT_EQ(c.ok, parseNumberText(QString::fromUtf8(c.text), &value)) << c.text;
        EXPECT_EQ(c.ok ? c.expected : -99.0, value) << c.text;
    }
    // -0.0 compares equal to 0.0, so only the sign bit can tell them apart.
    double zero = -99;
    ASSERT_TRUE(parseNumberText(QStringLiteral("-0,00"), &zero));
    EXPECT_FALSE(std::signbit(zero)); // would show as "-0,00"
}

TEST(Numbers, FieldsAndPacketsRefuseAMistypedNumberAndKeepTheOldValue) {
    DataSet ds("cds", {FieldDef::number("QT", "Quantidade", "#,##0.000", "0.000")});
    ds.createDataSet();
    ds.append();
    ds.fieldByName("QT").setAsString(QStringLiteral("1.234,5"));
    // The refused text must throw before it touches the record; the reads below still find 1234.5
    // from the earlier assignment.
    EXPECT_THROW(ds.fieldByName("QT").setAsString(QStringLiteral("1.23,4")), DataSetError);
    EXPECT_EQ(1234.5, ds.fieldByName("QT").asFloat());
    EXPECT_EQ("1.234,500", str(ds.fieldByName("QT").displayText()));
    EXPECT_EQ("1234,500", str(ds.fieldByName("QT").editText()));

    // A packet value goes through coerceValue rather than a record set, and must follow the same
    // thousands rule.
    const PacketField qt{"QT", FieldType::Float, 0};
    EXPECT_EQ(1234567.0, coerceValue(QStringLiteral("1.234.567"), qt).toDouble());
    EXPECT_THROW(coerceValue(QStringLiteral("1.2.3"), qt), PacketError);
}

// Every value of three decimals as typed, its ties included, rounds as its
// decimal text does: k/1000 to cents is (k + 5) / 10 cents, away from zero.
TEST(Numbers, RoundingToCentsFollowsTheDecimalTextOfEveryThreeDecimalValue) {
    // Counting in whole thousandths covers -200 to 200 without the drift that repeatedly adding
    // 0.001 would bring.
    for (long long k = -200000; k <= 200000; ++k) {
        const double value = static_cast<double>(k) / 1000.0;
        // Integer division cuts towards zero, so adding 5 with the sign of k rounds ties outwards:
        // 1005 gives 1010 / 10 = 101 cents, -1005 gives -101, and 1004 gives 100.
        const long long cents = (k >= 0 ? k + 5 : k - 5) / 10;
        const double expected = static_cast<double>(static_cast<long double>(cents) / 100.0L);
        // The double nearest 1.005 lies just below it, so plain scaling could miss the tie. ASSERT
        // stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(expected, static_cast<double>(roundDecimal(value, 2))) << value;
    }
}
