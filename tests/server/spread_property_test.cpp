// The hall value spread into the unit prices, as a property of the rule over
// many random budgets: the budget's total grows by the hall value within the
// rounding that no choice of whole-cent prices can avoid, and no line ever
// loses.
#include "platform/dataset/numbers.h"
#include "server/methods/pricing_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using eventos::dataset::roundDecimal;
using eventos::server::pricing::spreadHallValue;
using eventos::server::pricing::SpreadLine;

namespace {

// A line's total as the screen and the server compute it.
long double lineTotal(const SpreadLine& l, double price) {
    return roundDecimal(static_cast<long double>(l.quantity) * roundDecimal(price, 2) - l.discount +
                            l.surcharge,
                        2);
}

long double budgetTotal(const QList<SpreadLine>& lines, const QList<double>& prices) {
    long double sum = 0;
    for (int i = 0; i < lines.size(); ++i)
        sum += lineTotal(lines[i], prices[i]);
    return sum;
}

bool inCents(double v) {
    return std::fabs(v * 100 - std::round(v * 100)) < 1e-6;
}

} // namespace

// Prices move in whole cents, so a line of quantity q moves the budget's total
// in steps of q cents (and a fractional quantity's line total, rounded to the
// cent, by up to one cent more). The finest step any choice has is that of the
// smallest quantity: within half of it of the hall value is the best that can
// be promised whatever the budget.
TEST(HallSpread, TheTotalGrowsByTheHallValueWithinHalfTheFinestStepOverRandomBudgets) {
    std::mt19937 random(20270102);
    auto uniform = [&random](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    int spreads = 0;
    for (int budget = 0; budget < 20000; ++budget) {
        QList<SpreadLine> lines;
        const int n = uniform(1, 12);
        bool fractional = false;
        for (int i = 0; i < n; ++i) {
            SpreadLine l;
            const int kind = uniform(0, 9);
            if (kind == 0)
                l.quantity = 0; // carries nothing
            else if (kind == 1) {
                l.quantity = uniform(4, 4000) / 4.0; // 1,00 to 1000,00 in quarters
                fractional = fractional || l.quantity != std::floor(l.quantity);
            } else
                l.quantity = kind < 5 ? uniform(1, 20) : uniform(1, 2000);
            l.unitPrice = uniform(0, 9) == 0 ? 0.0 : uniform(1, 99999) / 100.0;
            if (uniform(0, 3) == 0) // a product's percentage, kept unrounded
                l.discount = uniform(1, 20) * l.quantity * l.unitPrice / 100.0;
            if (uniform(0, 5) == 0)
                l.surcharge = uniform(1, 5000) / 100.0;
            lines.append(l);
        }
        const double hall = uniform(1, 2000000) / 100.0;
        const QList<double> prices = spreadHallValue(lines, hall);
        ASSERT_EQ(lines.size(), prices.size());

        double smallest = 0;
        for (const SpreadLine& l : lines)
            if (l.quantity > 0 && (smallest == 0 || l.quantity < smallest))
                smallest = l.quantity;
        for (int i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "budget " << budget << " line " << i);
            if (!(lines[i].quantity > 0)) {
                EXPECT_EQ(lines[i].unitPrice, prices[i]) << "a line without quantity keeps it";
                continue;
            }
            EXPECT_TRUE(inCents(prices[i])) << prices[i];
            EXPECT_GE(prices[i] + 1e-9, static_cast<double>(roundDecimal(lines[i].unitPrice, 2)))
                << "no line is priced below its own price";
        }
        if (smallest == 0)
            continue;
        ++spreads;
        const long double grown = budgetTotal(lines, prices) - budgetTotal(lines, [&] {
                                      QList<double> own;
                                      for (const SpreadLine& l : lines)
                                          own << l.unitPrice;
                                      return own;
                                  }());
        const double bound = 0.005 * smallest + (fractional ? 0.005 : 0.0) + 1e-9;
        EXPECT_LE(std::fabs(static_cast<double>(grown) - hall), bound)
            << "budget " << budget << ": hall " << hall << ", grown " << static_cast<double>(grown)
            << ", smallest quantity " << smallest;
        if (HasFailure())
            return;
    }
    EXPECT_GT(spreads, 15000);
}

// The worked examples: lines as (quantity x unit price), the hall value, the
// unit prices afterwards and what the lines' total grows by.
TEST(HallSpread, WorkedExamples) {
    struct Case {
        const char* what;
        QList<SpreadLine> lines;
        double hall;
        QList<double> prices;
        double grown;
    } cases[] = {
        // Items 3.100,00 + halls 1.000,00 = 4.100,00 stay 4.100,00: the large
        // line takes 3,22 a unit, the small one 16,88 (the rest, 1,76, in
        // cents of 2 units).
        {"300 x 10,00 e 2 x 50,00", {{300, 10}, {2, 50}}, 1000, {13.22, 67.00}, 1000},
        {"tercos", {{1, 1}, {1, 1}, {1, 1}}, 1, {1.34, 1.33, 1.33}, 1},
        {"meio centavo: o primeiro de iguais", {{1, 1}, {1, 1}}, 0.01, {1.01, 1.00}, 0.01},
        {"o resto onde falta mais",
         {{1, 1}, {1, 1}, {1, 1}, {1, 1.03}},
         1,
         {1.25, 1.25, 1.25, 1.28},
         1},
        {"exato", {{2, 10}, {1, 30}}, 0.05, {10.01, 30.03}, 0.05},
        {"gratis por quantidade", {{2, 0}, {3, 0}}, 50, {10, 10}, 50},
        // 7 units cannot take 0,10 in whole cents: 0,01 a unit is 0,07 and
        // 0,02 is 0,14; 0,07 is the nearer.
        {"passo maior que o valor", {{7, 5}}, 0.10, {5.01}, 0.07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<double> prices = spreadHallValue(c.lines, c.hall);
        EXPECT_EQ(c.prices, prices);
        QList<double> own;
        for (const SpreadLine& l : c.lines)
            own << l.unitPrice;
        EXPECT_NEAR(c.grown,
                    static_cast<double>(budgetTotal(c.lines, prices) - budgetTotal(c.lines, own)),
                    1e-9);
    }
}
