// The two pricing calls that write: the hall value worked into the unit prices
// of a budget's lines (setVrUnitItens) and the re-pricing for a new guest
// count (SetAtuValorUni), against the real server.
#include "tests/server/pricing_support.h"

#include <cmath>
#include <future>
#include <vector>

using namespace eventos::servertest;
using eventos::dataset::DataPacket;

namespace {

const QDate kToday = QDate::currentDate();

double num(const DataPacket& p, int row, const char* field) {
    return value(p, row, field).toDouble();
}

QList<double> columnValues(const DataPacket& p, const char* field) {
    QList<double> v;
    for (int r = 0; r < p.rows.size(); ++r)
        v << num(p, r, field);
    return v;
}

double hallTotal(const DataPacket& halls) {
    double sum = 0;
    for (double v : columnValues(halls, "VRCOBRSALAO"))
        sum += v;
    return sum;
}

bool inCents(double v) {
    return std::fabs(v * 100 - std::round(v * 100)) < 1e-6;
}

} // namespace

class HallValueSpread : public PricingTest {
  protected:
    // Spreads the hall value of a budget and checks the rule: every line with
    // a quantity takes its share of the hall value in its unit price, within
    // half a cent per unit; the largest line takes what the roundings leave,
    // so the lines' values grow by the hall value within half a cent per unit
    // of that line; the halls are left at 0.
    void spreadAndCheck(const QString& branch, const QString& number) {
        const DataPacket before = lines(branch, number);
        const double hall = hallTotal(halls(branch, number));
        ASSERT_GT(hall, 0);
        const QList<double> q = columnValues(before, "QTITEMORCEVE");
        const QList<double> u = columnValues(before, "VRITEMORCEVE");
        QList<double> w;
        double total = 0;
        for (int i = 0; i < q.size(); ++i) {
            w << (q[i] > 0 ? q[i] * u[i] : 0);
            total += w.last();
        }
        if (total == 0)
            for (int i = 0; i < q.size(); ++i) {
                w[i] = q[i] > 0 ? q[i] : 0;
                total += w[i];
            }
        int largest = 0;
        for (int i = 1; i < w.size(); ++i)
            if (w[i] > w[largest])
                largest = i;

        EXPECT_TRUE(rpc().result("setVrUnitItens", {branch, number, "00", 100}).isNull());
        const DataPacket after = lines(branch, number);
        ASSERT_EQ(before.rows.size(), after.rows.size());
        double added = 0;
        for (int i = 0; i < q.size(); ++i) {
            SCOPED_TRACE(value(after, i, "NRITEMORCEVE").toString().toStdString());
            const double unit = num(after, i, "VRITEMORCEVE");
            EXPECT_TRUE(inCents(unit)) << unit;
            const double delta = unit - u[i];
            if (!(q[i] > 0)) {
                EXPECT_DOUBLE_EQ(u[i], unit) << "a line without quantity keeps its price";
                continue;
            }
            added += q[i] * delta;
            if (i != largest) {
                EXPECT_NEAR(hall * w[i] / total / q[i], delta, 0.005 + 1e-9);
            }
        }
        EXPECT_NEAR(hall, added, q[largest] * 0.005 + 1e-6);
        EXPECT_DOUBLE_EQ(0, hallTotal(halls(branch, number))) << "the value is charged once";
        EXPECT_EQ(before.rows.size(), lines(branch, number).rows.size());

        // A second call finds no hall value and changes nothing.
        EXPECT_TRUE(rpc().result("setVrUnitItens", {branch, number, "00", 100}).isNull());
        EXPECT_EQ(columnValues(after, "VRITEMORCEVE"),
                  columnValues(lines(branch, number), "VRITEMORCEVE"));
    }
};

TEST_F(HallValueSpread, DemoBudgetsTakeTheirHallValue) {
    for (const char* number : {"0000000001", "0000000002", "0000000003", "0000000004"}) {
        SCOPED_TRACE(number);
        spreadAndCheck("0001", number);
    }
    spreadAndCheck("0002", "0000000001");
}

TEST_F(HallValueSpread, ProportionalSharesWithTheRemainderOnTheLargestLine) {
    struct {
        const char* name;
        QList<TestLine> lines;
        QList<std::pair<QString, double>> halls;
        QList<double> prices; // expected unit prices afterwards
    } cases[] = {
        // Thirds of a real: 0,33 each and the cent left over to the first of equals.
        {"tercos",
         {{"0000000001", 1, 1.00}, {"0000000002", 1, 1.00}, {"0000000003", 1, 1.00}},
         {{"001", 1.00}},
         {1.34, 1.33, 1.33}},
        // Two half cents round up to a cent each; the largest line gives one back.
        {"meio centavo",
         {{"0000000001", 1, 1.00}, {"0000000002", 1, 1.00}},
         {{"001", 0.01}},
         {1.00, 1.01}},
        // Four shares of 0,25 round to 1,01 in all; the largest line, the last,
        // gives the cent back.
        {"resto na maior",
         {{"0000000001", 1, 1.00},
          {"0000000002", 1, 1.00},
          {"0000000003", 1, 1.00},
          {"0000000004", 1, 1.03}},
         {{"001", 1.00}},
         {1.25, 1.25, 1.25, 1.28}},
        // 40 % / 60 % of 0,05 on quantities 2 and 1: exact.
        {"exato",
         {{"0000000001", 2, 10.00}, {"0000000002", 1, 30.00}},
         {{"001", 0.05}},
         {10.01, 30.03}},
        // Two halls add up; a line of quantity 0 (or none) keeps its price.
        {"sem quantidade",
         {{"0000000001", 0, 50.00}, {"0000000002", 4, 25.00}, {"0000000003", {}, 8.00}},
         {{"001", 60.00}, {"002", 40.00}},
         {50.00, 50.00, 8.00}},
        // Free lines share by quantity.
        {"gratis", {{"0000000001", 2, 0}, {"0000000002", 3, 0}}, {{"001", 50.00}}, {10.00, 10.00}},
    };
    int n = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QString::number(++n).rightJustified(10, QLatin1Char('0'));
        addBudget({"0001", number, 100, "09", c.lines, c.halls});
        EXPECT_TRUE(rpc().result("setVrUnitItens", {"0001", number, "00", 100}).isNull());
        EXPECT_EQ(c.prices, columnValues(lines("0001", number), "VRITEMORCEVE"));
        EXPECT_DOUBLE_EQ(0, hallTotal(halls("0001", number)));
    }
}

TEST_F(HallValueSpread, LargeQuantitiesStayWithinTheBound) {
    addBudget({"0001",
               "0000000910",
               300,
               "09",
               {{"0000000018", 600, 9.90},
                {"0000000015", 300, 6.50},
                {"0000000001", 3, 95.00},
                {"0000000006", 2.5, 89.90},
                {"0000000007", 1.25, 129.90}},
               {{"001", 6000.00}, {"003", 333.33}}});
    spreadAndCheck("0001", "0000000910");
}

TEST_F(HallValueSpread, ABudgetOfManyLinesTakesItsHallValueInEveryLine) {
    // More lines than one statement of the back end's takes on SQLite.
    TestBudget b{"0001", "0000000920", 300, "09", {}, {{"001", 4321.09}}};
    for (int i = 0; i < 600; ++i)
        b.lines.append({QString::number(1 + i % 30).rightJustified(10, QLatin1Char('0')),
                        double(1 + i % 7), 3.5 + (i % 13) * 1.1});
    addBudget(b);
    spreadAndCheck("0001", "0000000920");
}

TEST_F(HallValueSpread, BudgetWithoutLinesOrWithoutHallValueIsLeftAsItIs) {
    // Halls but no line that can carry their value: the halls keep it.
    addBudget({"0001", "0000000920", 100, "09", {}, {{"001", 6000.00}}});
    addBudget({"0001", "0000000921", 100, "09", {{"0000000001", 0, 95.00}}, {{"002", 4500.00}}});
    // Lines but no hall, or a hall of value 0.
    addBudget({"0001", "0000000922", 100, "09", {{"0000000001", 3, 95.00}}, {}});
    addBudget({"0001", "0000000923", 100, "09", {{"0000000001", 3, 95.00}}, {{"001", 0}}});
    struct {
        const char* number;
        double hall;
        QList<double> prices;
    } cases[] = {{"0000000920", 6000.00, {}},
                 {"0000000921", 4500.00, {95.00}},
                 {"0000000922", 0, {95.00}},
                 {"0000000923", 0, {95.00}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_TRUE(rpc().result("setVrUnitItens", {"0001", c.number, "00", 100}).isNull());
        EXPECT_DOUBLE_EQ(c.hall, hallTotal(halls("0001", c.number)));
        EXPECT_EQ(c.prices, columnValues(lines("0001", c.number), "VRITEMORCEVE"));
    }
}

TEST_F(HallValueSpread, ConcurrentCallsSpreadTheValueOnce) {
    const DataPacket before = lines("0001", "0000000001");
    const double hall = hallTotal(halls("0001", "0000000001"));
    ASSERT_GT(hall, 0);
    // Several users press the button at once: the first call moves the value,
    // the others find the halls at 0 afterwards, and none of them fails.
    std::vector<std::future<QJsonObject>> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [this] {
            return rpc().call("setVrUnitItens", {"0001", "0000000001", "00", 150});
        }));
    for (auto& c : calls) {
        const QJsonObject reply = c.get();
        EXPECT_FALSE(reply.contains("error"))
            << reply.value("error").toObject().value("message").toString().toStdString();
    }
    const DataPacket after = lines("0001", "0000000001");
    double added = 0, largestQuantity = 0;
    for (int i = 0; i < before.rows.size(); ++i) {
        const double q = num(before, i, "QTITEMORCEVE");
        added += q * (num(after, i, "VRITEMORCEVE") - num(before, i, "VRITEMORCEVE"));
        largestQuantity = std::max(largestQuantity, q);
    }
    EXPECT_NEAR(hall, added, largestQuantity * 0.005 + 1e-6);
    EXPECT_DOUBLE_EQ(0, hallTotal(halls("0001", "0000000001")));
}

class GuestRepricing : public PricingTest {
  protected:
    void SetUp() override {
        PricingTest::SetUp();
        // Product 1 is priced by tier; product 9 has a 10 % discount; product 5
        // has no price in base 09; product 13's price ended yesterday and
        // product 12's starts tomorrow; product 4's is valid today only.
        addPrice({"09", "0000000001", QDate(2020, 1, 1), {}, 0, 100, 20.00});
        addPrice({"09", "0000000001", QDate(2020, 1, 1), {}, 101, 300, 18.00});
        addPrice({"09", "0000000001", QDate(2020, 1, 1), {}, 301, {}, 15.00});
        addPrice({"09", "0000000009", QDate(2020, 1, 1), {}, 0, {}, 50.00});
        addPrice({"09", "0000000013", QDate(2020, 1, 1), kToday.addDays(-1), 0, {}, 9.99});
        addPrice({"09", "0000000012", kToday.addDays(1), {}, 0, {}, 8.88});
        addPrice({"09", "0000000004", kToday, kToday, 0, {}, 7.77});
        addBudget({"0001",
                   "0000000950",
                   80,
                   "09",
                   {{"0000000001", 2, 20.00},
                    {"0000000009", 4, 50.00, 20.00},
                    {"0000000005", 1, 180.00},
                    {"0000000013", 3, 85.00},
                    {"0000000012", 5, 160.00},
                    {"0000000004", 6, 70.00}},
                   {}});
    }
    DataPacket budgetLines() { return lines("0001", "0000000950"); }
};

TEST_F(GuestRepricing, AnswerNoKeepsQuantitiesAndTakesTheTierPrice) {
    struct {
        double guests;
        double tierPrice;
    } cases[] = {{100, 20.00}, {101, 18.00}, {300, 18.00}, {301, 15.00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guests);
        EXPECT_TRUE(
            rpc().result("SetAtuValorUni", {"0001", "0000000950", "09", c.guests, "N"}).isNull());
        const DataPacket p = budgetLines();
        EXPECT_EQ(QList<double>({2, 4, 1, 3, 5, 6}), columnValues(p, "QTITEMORCEVE"));
        // Without a price valid today a line keeps its own.
        EXPECT_EQ(QList<double>({c.tierPrice, 50.00, 180.00, 85.00, 160.00, 7.77}),
                  columnValues(p, "VRITEMORCEVE"));
        EXPECT_DOUBLE_EQ(10.0 * 4 * 50.00 / 100, num(p, 1, "VRDESCITOREV"));
        EXPECT_DOUBLE_EQ(0, num(p, 0, "VRDESCITOREV"));
    }
}

TEST_F(GuestRepricing, AnswerYesAlsoSetsEveryQuantityToTheGuests) {
    EXPECT_TRUE(rpc().result("SetAtuValorUni", {"0001", "0000000950", "09", 350, "S"}).isNull());
    const DataPacket p = budgetLines();
    EXPECT_EQ(QList<double>({350, 350, 350, 350, 350, 350}), columnValues(p, "QTITEMORCEVE"));
    EXPECT_EQ(QList<double>({15.00, 50.00, 180.00, 85.00, 160.00, 7.77}),
              columnValues(p, "VRITEMORCEVE"));
    // The discount of a product with a percentage follows quantity and price.
    EXPECT_DOUBLE_EQ(10.0 * 350 * 50.00 / 100, num(p, 1, "VRDESCITOREV"));
    // Lowercase answer, and a budget in cost mode (no price base): only quantities.
    EXPECT_TRUE(rpc().result("SetAtuValorUni", {"0001", "0000000950", "", 120, "s"}).isNull());
    const DataPacket q = budgetLines();
    EXPECT_EQ(QList<double>({120, 120, 120, 120, 120, 120}), columnValues(q, "QTITEMORCEVE"));
    EXPECT_EQ(columnValues(p, "VRITEMORCEVE"), columnValues(q, "VRITEMORCEVE"));
}

TEST_F(GuestRepricing, EveryLineOfALargeBudgetIsRepriced) {
    TestBudget b{"0001", "0000000960", 80, "09", {}, {}};
    for (int i = 0; i < 600; ++i)
        b.lines.append({i % 2 ? "0000000001" : "0000000009", double(1 + i % 5), 1.0});
    addBudget(b);
    EXPECT_TRUE(rpc().result("SetAtuValorUni", {"0001", "0000000960", "09", 150, "N"}).isNull());
    const DataPacket p = lines("0001", "0000000960");
    ASSERT_EQ(600, p.rows.size());
    for (int r = 0; r < p.rows.size(); ++r) {
        const bool tiered = value(p, r, "CDPRODUTO").toString() == "0000000001";
        EXPECT_DOUBLE_EQ(tiered ? 18.00 : 50.00, num(p, r, "VRITEMORCEVE")) << r;
        EXPECT_DOUBLE_EQ(tiered ? 0 : 10.0 * num(p, r, "QTITEMORCEVE") * 50.00 / 100,
                         num(p, r, "VRDESCITOREV"))
            << r;
    }
}

TEST_F(GuestRepricing, OtherBudgetsAreNotTouched) {
    const DataPacket before = lines("0001", "0000000001");
    EXPECT_TRUE(rpc().result("SetAtuValorUni", {"0001", "0000000950", "09", 350, "S"}).isNull());
    const DataPacket after = lines("0001", "0000000001");
    EXPECT_EQ(before.rows, after.rows);
}
