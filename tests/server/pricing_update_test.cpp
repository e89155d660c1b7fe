// The two pricing calls that write: the hall value worked into the unit prices
// of a budget's lines (setVrUnitItens) and the re-pricing for a new guest
// count (SetAtuValorUni), against the real server.
#include "tests/server/pricing_support.h"

#include "platform/dataset/numbers.h"

#include <algorithm>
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

// A line's total as the screen computes it.
double lineTotalOf(double qt, double vr, double desc, double acre) {
    using eventos::dataset::roundDecimal;
    return static_cast<double>(
        roundDecimal(static_cast<long double>(qt) * roundDecimal(vr, 2) - desc + acre, 2));
}

bool inCents(double v) {
    return std::fabs(v * 100 - std::round(v * 100)) < 1e-6;
}

} // namespace

// What the budget's lines are worth: the sum of their line totals.
double linesValue(const DataPacket& p) {
    double sum = 0;
    for (int r = 0; r < p.rows.size(); ++r)
        sum += lineTotalOf(num(p, r, "QTITEMORCEVE"), num(p, r, "VRITEMORCEVE"),
                           num(p, r, "VRDESCITOREV"), num(p, r, "VRACREITOREV"));
    return sum;
}

class HallValueSpread : public PricingTest {
  protected:
    // Spreads the hall value of a budget and checks the rule: every line with
    // a quantity keeps or raises its unit price, in cents; the lines' value
    // grows by the hall value within half a cent per unit of the smallest
    // quantity (the finest step a price in cents has); the halls are left at
    // 0; a second call moves nothing and says so.
    void spreadAndCheck(const QString& branch, const QString& number) {
        const DataPacket before = lines(branch, number);
        const double hall = hallTotal(halls(branch, number));
        ASSERT_GT(hall, 0);
        const QList<double> q = columnValues(before, "QTITEMORCEVE");
        const QList<double> u = columnValues(before, "VRITEMORCEVE");
        double smallest = 0;
        bool fractional = false;
        for (double v : q)
            if (v > 0) {
                smallest = smallest == 0 ? v : std::min(smallest, v);
                fractional = fractional || v != std::floor(v);
            }

        EXPECT_TRUE(rpc().result("setVrUnitItens", {branch, number, "00", 100}).isNull());
        const DataPacket after = lines(branch, number);
        ASSERT_EQ(before.rows.size(), after.rows.size());
        for (int i = 0; i < q.size(); ++i) {
            SCOPED_TRACE(value(after, i, "NRITEMORCEVE").toString().toStdString());
            const double unit = num(after, i, "VRITEMORCEVE");
            if (!(q[i] > 0)) {
                EXPECT_DOUBLE_EQ(u[i], unit) << "a line without quantity keeps its price";
                continue;
            }
            EXPECT_TRUE(inCents(unit)) << unit;
            EXPECT_GE(unit + 1e-9, std::round(u[i] * 100) / 100);
        }
        EXPECT_NEAR(hall, linesValue(after) - linesValue(before),
                    0.005 * smallest + (fractional ? 0.005 : 0) + 1e-6);
        EXPECT_DOUBLE_EQ(0, hallTotal(halls(branch, number))) << "the value is charged once";

        // A second call finds no hall value, changes nothing and says so.
        const QJsonObject e = rpc().error("setVrUnitItens", {branch, number, "00", 100});
        EXPECT_TRUE(e.value("message").toString().contains("Nenhum valor foi distribuído"))
            << e.value("message").toString().toStdString();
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

TEST_F(HallValueSpread, SharesInProportionAndTheRestWhereItIsAbsorbed) {
    struct {
        const char* name;
        QList<TestLine> lines;
        QList<std::pair<QString, double>> halls;
        QList<double> prices; // expected unit prices afterwards
    } cases[] = {
        // Items 3.100,00 and halls 1.000,00: 4.100,00 before and after. The
        // large line's share cut to 3,22 a unit leaves 1,76, which only the
        // line of 2 units can take in whole cents.
        {"300 e 2",
         {{"0000000001", 300, 10.00}, {"0000000002", 2, 50.00}},
         {{"001", 1000.00}},
         {13.22, 67.00}},
        // Thirds of a real: 0,33 each and the cent left over to the first of equals.
        {"tercos",
         {{"0000000001", 1, 1.00}, {"0000000002", 1, 1.00}, {"0000000003", 1, 1.00}},
         {{"001", 1.00}},
         {1.34, 1.33, 1.33}},
        {"meio centavo",
         {{"0000000001", 1, 1.00}, {"0000000002", 1, 1.00}},
         {{"001", 0.01}},
         {1.01, 1.00}},
        // Shares of 0,248 and 0,256 cut to 0,24 and 0,25: the three cents left
        // go to the lines furthest below their share.
        {"resto onde falta mais",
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
        const double before = linesValue(lines("0001", number));
        const double hall = hallTotal(halls("0001", number));
        EXPECT_TRUE(rpc().result("setVrUnitItens", {"0001", number, "00", 100}).isNull());
        EXPECT_EQ(c.prices, columnValues(lines("0001", number), "VRITEMORCEVE"));
        EXPECT_DOUBLE_EQ(0, hallTotal(halls("0001", number)));
        EXPECT_NEAR(before + hall, linesValue(lines("0001", number)), 1e-6);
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

// A call that can move nothing says so and why, and leaves everything as it was.
TEST_F(HallValueSpread, NothingToSpreadIsRefusedWithTheReason) {
    addBudget({"0001", "0000000920", 100, "09", {}, {{"001", 6000.00}}});
    addBudget({"0001", "0000000921", 100, "09", {{"0000000001", 0, 95.00}}, {{"002", 4500.00}}});
    addBudget({"0001", "0000000922", 100, "09", {{"0000000001", 3, 95.00}}, {}});
    addBudget({"0001", "0000000923", 100, "09", {{"0000000001", 3, 95.00}}, {{"001", 0}}});
    struct {
        const char* number;
        const char* says;
        double hall;
        QList<double> prices;
    } cases[] = {
        {"0000000920", "não tem item com quantidade maior que zero", 6000.00, {}},
        {"0000000921", "não tem item com quantidade maior que zero", 4500.00, {95.00}},
        {"0000000922", "não tem valor de salão", 0, {95.00}},
        {"0000000923", "não tem valor de salão", 0, {95.00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const QJsonObject e = rpc().error("setVrUnitItens", {"0001", c.number, "00", 100});
        const QString message = e.value("message").toString();
        EXPECT_TRUE(message.startsWith("Nenhum valor foi distribuído: ")) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        EXPECT_DOUBLE_EQ(c.hall, hallTotal(halls("0001", c.number)));
        EXPECT_EQ(c.prices, columnValues(lines("0001", c.number), "VRITEMORCEVE"));
    }
}

TEST_F(HallValueSpread, ConcurrentCallsSpreadTheValueOnce) {
    const DataPacket before = lines("0001", "0000000001");
    const double hall = hallTotal(halls("0001", "0000000001"));
    ASSERT_GT(hall, 0);
    // Several users press the button at once: the first call moves the value,
    // the others find it in the items already and say so.
    std::vector<std::future<QJsonObject>> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [this] {
            return rpc().call("setVrUnitItens", {"0001", "0000000001", "00", 150});
        }));
    int moved = 0;
    for (auto& c : calls) {
        const QJsonObject reply = c.get();
        if (!reply.contains("error")) {
            ++moved;
            continue;
        }
        EXPECT_TRUE(reply.value("error").toObject().value("message").toString().contains(
            "já está nos valores unitários"))
            << reply.value("error").toObject().value("message").toString().toStdString();
    }
    EXPECT_EQ(1, moved);
    double smallest = 0;
    for (double v : columnValues(before, "QTITEMORCEVE"))
        if (v > 0)
            smallest = smallest == 0 ? v : std::min(smallest, v);
    EXPECT_NEAR(hall, linesValue(lines("0001", "0000000001")) - linesValue(before),
                0.005 * smallest + 0.005 + 1e-6);
    EXPECT_DOUBLE_EQ(0, hallTotal(halls("0001", "0000000001")));
}

// Lines 100 x 200,00 and 50 x 170,00 (28.500,00) and a hall of 1.000,00:
// 29.500,00. Spread, then re-priced from base 09 (the same prices), by the
// guest count or by a new product price base: the hall money stays in the
// lines, and a new hall value spreads on top of what was spread before.
TEST_F(HallValueSpread, ARepricingSpreadsTheKeptHallValueAgain) {
    addPrice({"09", "0000000001", QDate(2020, 1, 1), {}, 0, {}, 200.00});
    addPrice({"09", "0000000002", QDate(2020, 1, 1), {}, 0, {}, 170.00});
    addPrice({"08", "0000000001", QDate(2020, 1, 1), {}, 0, {}, 210.00});
    addPrice({"08", "0000000002", QDate(2020, 1, 1), {}, 0, {}, 160.00});
    const QString number = QStringLiteral("0000000970");
    addBudget({"0001",
               number,
               100,
               "09",
               {{"0000000001", 100, 200.00}, {"0000000002", 50, 170.00}},
               {{"001", 1000.00}}});
    auto value = [&] {
        return linesValue(lines("0001", number)) + hallTotal(halls("0001", number));
    };
    ASSERT_DOUBLE_EQ(29500.00, value());
    ASSERT_TRUE(rpc().result("setVrUnitItens", {"0001", number, "00", 100}).isNull());
    EXPECT_NEAR(29500.00, value(), 0.25 + 1e-6); // half a cent x 50 units at most
    const double spread = value();
    EXPECT_DOUBLE_EQ(0, hallTotal(halls("0001", number)));

    struct {
        const char* road;
        const char* base;
        const char* answer;
        double itemsWithoutHall; // the lines at the base's prices
    } roads[] = {
        {"convidados, mantendo as quantidades", "09", "N", 28500.00},
        {"outra tabela", "08", "N", 100 * 210.00 + 50 * 160.00},
        {"convidados, quantidades para 120", "09", "S", 120 * 200.00 + 120 * 170.00},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        ASSERT_TRUE(
            rpc().result("SetAtuValorUni", {"0001", number, r.base, 120, r.answer}).isNull());
        const DataPacket p = lines("0001", number);
        double smallest = 0;
        for (double v : columnValues(p, "QTITEMORCEVE"))
            smallest = smallest == 0 ? v : std::min(smallest, v);
        EXPECT_NEAR(r.itemsWithoutHall + 1000.00, value(), 0.005 * smallest + 1e-6);
    }
    EXPECT_GT(spread, 0);

    // A new hall spread on top (quantities now 120 each): the kept value
    // grows by it, and a re-pricing spreads the whole of it again.
    exec("UPDATE SALAOORCAEVE SET VRCOBRSALAO = 250 WHERE NRORCAEVENTO = ?", {number});
    ASSERT_TRUE(rpc().result("setVrUnitItens", {"0001", number, "00", 100}).isNull());
    EXPECT_NEAR(120 * 200.00 + 120 * 170.00 + 1250.00, value(), 0.005 * 120 + 1e-6);
    ASSERT_TRUE(rpc().result("SetAtuValorUni", {"0001", number, "09", 120, "N"}).isNull());
    EXPECT_NEAR(120 * 200.00 + 120 * 170.00 + 1250.00, value(), 0.005 * 120 + 1e-6);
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
