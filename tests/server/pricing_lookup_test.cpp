// The pricing lookups against the real server: reply layouts, prices by date
// and by guest tier, labour and hall prices, costs and composed costs, the
// line checks, and refused arguments.
#include "tests/server/pricing_support.h"

using namespace eventos::servertest;
using eventos::dataset::DataPacket;
using eventos::dataset::FieldType;
using eventos::dataset::PacketField;

namespace {

// Read once when the program starts, so price rows and arguments derived from it in one run agree
// on the day.
const QDate kToday = QDate::currentDate();

// These four builders keep the expected layouts short. Only String and Fixed fields carry a size;
// Float and DateTime are declared with 0, and that 0 is compared as well.
PacketField s(const char* n, int size) {
    return {n, FieldType::String, size};
}
PacketField fx(const char* n, int size) {
    return {n, FieldType::Fixed, size};
}
PacketField f(const char* n) {
    return {n, FieldType::Float, 0};
}
PacketField dt(const char* n) {
    return {n, FieldType::DateTime, 0};
}

// Puts name, type and size of every field into one string, such as a name followed by its type and
// "(4)". One EXPECT_EQ then covers the number and order of the fields too, and a mismatch prints
// both layouts in full.
std::string describe(const QList<PacketField>& fields) {
    QStringList out;
    for (const auto& x : fields)
        out << QStringLiteral("%1:%2(%3)")
                   .arg(x.name, eventos::dataset::fieldTypeName(x.type))
                   .arg(x.size);
    return out.join(", ").toStdString();
}

double num(const DataPacket& p, int row, const char* field) {
    return value(p, row, field).toDouble();
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting of the reply
// as well as its contents. Padding around the codes is trimmed off first.
QStringList column(const DataPacket& p, const char* field) {
    QStringList v;
    for (int r = 0; r < p.rows.size(); ++r)
        v << value(p, r, field).toString().trimmed();
    return v;
}

// A reply without a code gives 0, which matches none of the negative codes expected below.
int code(const QJsonObject& error) {
    return error.value("code").toInt();
}

} // namespace

class PricingLookup : public PricingTest {};

TEST_F(PricingLookup, EveryReplyHasTheLayoutOfItsRecordSet) {
    // GetProdPreco appears twice because its first argument, P or G, selects between two different
    // record sets. The arguments of each case must find at least one row in the data, or the check
    // for rows below ends the test.
    struct {
        const char* method;
        QJsonArray params;
        QList<PacketField> fields;
    } cases[] = {
        {"GetPrecoBase",
         {"03", "00", "0000000001", "0001", kToday.toString(Qt::ISODate), 150},
         {s("CDFILIAL", 4),        s("NRORCAEVENTO", 10), s("NRITEMORCEVE", 10),
          s("CDPRODUTO", 10),      f("QTITEMORCEVE"),     f("VRITEPREBASE"),
          f("VRDESCITOREV"),       s("IDITOREVPROD", 1),  s("NROPCAITOREV", 2),
          s("CDGRTOTAPROD", 3),    fx("NRSEQORCAEVE", 2), s("CDFORNECED", 21),
          f("QTADICORCEVE"),       f("VRACREITOREV"),     s("CDGRUPPRODREL", 10),
          s("CDSUBGRPRODREL", 10), s("CDOPLIBPRORE", 12), dt("DTLIBPRODORE"),
          f("VRPGFORNOREV"),       dt("DTPGFORNOREV"),    s("CDARVPROD", 20),
          s("NMPRODUTO", 50)}},
        {"GetMaoObraPrecoBase",
         {"0001", "0000000001", "00", "03", kToday.toString(Qt::ISODate)},
         {s("CDFILIAL", 4), s("NRORCAEVENTO", 10), fx("NRSEQORCAEVE", 2), s("NRTURNO", 2),
          s("CDPRODUTO", 10), f("QTPRODMOBRA"), f("VRCOBRMOBRA"), f("VRPAGOMOBRA"),
          s("CDGRTOTAPROD", 3), s("NMPRODUTO", 50), s("DSTURNO", 20), s("CDARVPROD", 20)}},
        {"GetProdPreco",
         {"P", "01", "", 150},
         {s("CDARVPROD", 20), s("CDPRODUTO", 10), s("CDPRODESTO", 10), s("NMPRODUTO", 50),
          s("SGUNIDADE", 5), s("CDNVPRODUTO", 1), f("VRITEPREBASE"), s("CDGRTOTAPROD", 3),
          s("CDSALAOEVEN", 3), f("VRPEDESCPRODORC"), s("IDTIPOPRODOREV", 1)}},
        {"GetProdPreco",
         {"G", "", "1.01.0001", 150},
         {s("CDGRUPPROD", 10), s("CDSUBGRPROD", 10), s("NMSUBGRPROD", 40)}},
        {"GetCustoPesqProd",
         {"0002"},
         {s("CDARVPROD", 20), s("NMPRODUTO", 50), s("SGUNIDADE", 10), f("VRCUSTO"),
          s("CDPRODESTO", 10), s("CDPRODUTO", 10), s("CDNVPRODUTO", 1), s("CDGRTOTAPROD", 3),
          s("CDSALAOEVEN", 3), f("VRPEDESCPRODORC"), s("IDTIPOPRODOREV", 1)}},
        {"GetCompCusto", {"0002", "0000000001", "01", "P", "C"}, {f("VRCUSTO")}},
        {"GetVerifQtItem", {"0000000001", "00", "0001", "0000000001"}, {f("QTITEMORCEVE")}},
        {"GetPrazoProd", {"1.01.0001"}, {s("HRLIMPRODORE", 5)}},
        {"GetProdMObra",
         {"01", "03", 150},
         {s("CDARVPROD", 20), s("CDPRODUTO", 10), s("CDPRODESTO", 10), s("NMPRODUTO", 30),
          s("SGUNIDADE", 10), s("CDNVPRODUTO", 1), f("VRITEPREBASE"), s("CDGRTOTAPROD", 3),
          f("VRPAGOMAOOBRA")}},
        {"getPesqSalao",
         {"01", 150, "T"},
         {s("CDSALAOEVEN", 3), s("NMSALAOEVEN", 50), f("VRITEPREBASE")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const DataPacket p = packetAt(rpc().result(c.method, c.params));
        EXPECT_EQ(describe(c.fields), describe(p.fields));
        // Without rows the loop below would pass without checking anything.
        ASSERT_FALSE(p.rows.isEmpty());
        for (const auto& row : p.rows)
            for (int i = 0; i < p.fields.size(); ++i) {
                const QVariant& v = row.at(i);
                // A null has no type to compare, so it is passed over; a column that is null in
                // every row gets only its declared layout checked.
                if (v.isNull())
                    continue;
                const FieldType t = p.fields[i].type;
                if (t == FieldType::Float) {
                    EXPECT_EQ(QMetaType::Double, v.typeId()) << p.fields[i].name.toStdString();
                } else if (t == FieldType::String || t == FieldType::Fixed) {
                    EXPECT_EQ(QMetaType::QString, v.typeId()) << p.fields[i].name.toStdString();
                }
            }
    }
}

// One product of a budget under a price base of the test, with rows for two
// periods; the day given to GetPrecoBase picks the row, both ends inclusive.
TEST_F(PricingLookup, PriceBaseOfABudgetFollowsTheValidityDates) {
    // The first two rows meet without a gap, one ending on 30 June and the next starting on 1
    // July, and the second has no end. All three cover every guest count, so the 80 guests sent
    // below do not affect the price.
    addPrice({"09", "0000000005", QDate(2025, 1, 1), QDate(2025, 6, 30), 0, {}, 10.00});
    addPrice({"09", "0000000005", QDate(2025, 7, 1), {}, 0, {}, 11.50});
    // Overlapping: a promotion that starts later wins while it lasts.
    addPrice({"09", "0000000005", QDate(2026, 3, 1), QDate(2026, 3, 31), 0, {}, 9.25});
    // The days sit on both ends of each period. On 2026-03-31 the open row at 11.50 and the
    // promotion at 9.25 are both valid, and the one starting on 1 March wins over the one from
    // July 2025; a day later only 11.50 is left. On 2024-12-31 no row has begun, which gives 0.
    struct {
        QDate day;
        double price;
    } cases[] = {
        {QDate(2024, 12, 31), 0},   {QDate(2025, 1, 1), 10.00},  {QDate(2025, 6, 30), 10.00},
        {QDate(2025, 7, 1), 11.50}, {QDate(2026, 2, 28), 11.50}, {QDate(2026, 3, 1), 9.25},
        {QDate(2026, 3, 31), 9.25}, {QDate(2026, 4, 1), 11.50},  {QDate(2040, 1, 1), 11.50},
    };
    for (const auto& c : cases) {
        const DataPacket p = packetAt(rpc().result(
            "GetPrecoBase", {"09", "00", "0000000002", "0001", c.day.toString(Qt::ISODate), 80}));
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        // Budget 2 has five lines; only product 5 is priced in base 09.
        ASSERT_EQ(5, p.rows.size());
        for (int r = 0; r < p.rows.size(); ++r) {
            const bool priced = value(p, r, "CDPRODUTO").toString() == "0000000005";
            // Lines without a price in the new base stay in the reply at 0 instead of being
            // dropped, so the caller still sees the whole budget.
            EXPECT_DOUBLE_EQ(priced ? c.price : 0.0, num(p, r, "VRITEPREBASE"))
                << value(p, r, "CDPRODUTO").toString().toStdString();
        }
    }
}

TEST_F(PricingLookup, PriceFollowsTheGuestTierWithInclusiveBounds) {
    // Three tiers over the same dates, so only the guest count can decide between them; the last
    // has no upper bound.
    addPrice({"09", "0000000003", QDate(2020, 1, 1), {}, 0, 100, 20.00});
    addPrice({"09", "0000000003", QDate(2020, 1, 1), {}, 101, 300, 18.00});
    addPrice({"09", "0000000003", QDate(2020, 1, 1), {}, 301, {}, 15.00});
    // 100 still belongs to the first tier and 101 starts the second. 100.5 lies above one and
    // below the other, so it matches neither and gives 0: the count is compared as it is, without
    // rounding.
    struct {
        double guests;
        double price;
    } cases[] = {{0, 20.00},   {100, 20.00}, {100.5, 0},   {101, 18.00},
                 {300, 18.00}, {301, 15.00}, {5000, 15.00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guests);
        // The budget's stored lines re-priced on a day...
        const DataPacket lines =
            packetAt(rpc().result("GetPrecoBase", {"09", "00", "0000000002", "0001",
                                                   kToday.toString(Qt::ISODate), c.guests}));
        // The position of the line is looked up by product code, so the test does not depend on
        // the order of the lines. The assertion after it protects the index used next.
        const int line = findRow(lines, "CDPRODUTO", "0000000003");
        ASSERT_GE(line, 0);
        EXPECT_DOUBLE_EQ(c.price, num(lines, line, "VRITEPREBASE"));
        // ...and the product search, which prices for today.
        const DataPacket list = packetAt(rpc().result("GetProdPreco", {"P", "09", "", c.guests}));
        // One product has rows in base 09, so one is listed. That holds for 100.5 guests too,
        // where no tier matches: a row in the base is enough to be listed, and the tier only
        // decides the price.
        ASSERT_EQ(1, list.rows.size());
        EXPECT_EQ("1.01.0003", value(list, 0, "CDARVPROD").toString());
        EXPECT_DOUBLE_EQ(c.price, num(list, 0, "VRITEPREBASE"));
    }
}

TEST_F(PricingLookup, ProductSearchPricesForTodayAndListsOnlyTheBasesProducts) {
    const QDate yesterday = kToday.addDays(-1), tomorrow = kToday.addDays(1);
    // Each row puts its product in a different state. The first two have a row in the base that is
    // not valid today, which must give a price of 0 but not remove the product from the list.
    addPrice({"09", "0000000001", QDate(2020, 1, 1), yesterday, 0, {}, 7.00}); // ended
    addPrice({"09", "0000000002", tomorrow, {}, 0, {}, 8.00});                 // not yet
    addPrice({"09", "0000000003", kToday, kToday, 0, {}, 9.00});               // today only
    addPrice({"09", "0000000009", QDate(2020, 1, 1), {}, 0, {}, 50.00});       // 10 % discount
    addPrice({"09", "0000000033", QDate(2020, 1, 1), {}, 0, {}, 99.00});       // labour
    const DataPacket p = packetAt(rpc().result("GetProdPreco", {"P", "09", "", 10}));
    // Labour product 33 has a valid price in the base and is still left out, since this search
    // covers items only. The order expected is that of the tree codes.
    EXPECT_EQ(QStringList({"1.01.0001", "1.01.0002", "1.01.0003", "1.02.0004"}),
              column(p, "CDARVPROD"));
    // The discount is delivered beside the price and not taken off it: 1.02.0004 shows 50.00
    // together with 10, not 45.00. It is also present when the price is 0 for lack of a valid row,
    // or is itself 0.
    struct {
        const char* tree;
        double price;
        double discount;
    } expected[] = {
        {"1.01.0001", 0, 0}, {"1.01.0002", 0, 0}, {"1.01.0003", 9.00, 5}, {"1.02.0004", 50.00, 10}};
    for (const auto& e : expected) {
        const int r = findRow(p, "CDARVPROD", e.tree);
        ASSERT_GE(r, 0) << e.tree;
        EXPECT_DOUBLE_EQ(e.price, num(p, r, "VRITEPREBASE")) << e.tree;
        EXPECT_DOUBLE_EQ(e.discount, num(p, r, "VRPEDESCPRODORC")) << e.tree;
    }
    // One product by its tree code; a base nobody has, and a hostile code, list nothing.
    const DataPacket one = packetAt(rpc().result("GetProdPreco", {"P", "09", "1.01.0003", 10}));
    EXPECT_EQ(QStringList({"1.01.0003"}), column(one, "CDARVPROD"));
    EXPECT_TRUE(packetAt(rpc().result("GetProdPreco", {"P", "77", "", 10})).isEmpty());
    EXPECT_TRUE(packetAt(rpc().result("GetProdPreco", {"P", "' OR 1=1 --", "", 10})).isEmpty());
}

TEST_F(PricingLookup, ReportGroupOfOneProduct) {
    // In mode G the base is left empty and the third argument names the product by its tree code.
    // The reply is the report group and subgroup of that product, not a price.
    const DataPacket g = packetAt(rpc().result("GetProdPreco", {"G", "", "1.02.0003", 150}));
    ASSERT_EQ(1, g.rows.size());
    EXPECT_EQ("1", value(g, 0, "CDGRUPPROD").toString());
    EXPECT_EQ("0000000002", value(g, 0, "CDSUBGRPROD").toString());
    EXPECT_EQ("Pratos quentes", value(g, 0, "NMSUBGRPROD").toString());
    // Labour has no report group; an unknown code has no product.
    EXPECT_TRUE(packetAt(rpc().result("GetProdPreco", {"G", "", "5.01.0001", 150})).isEmpty());
    EXPECT_TRUE(packetAt(rpc().result("GetProdPreco", {"G", "", "9.99.9999", 150})).isEmpty());
}

TEST_F(PricingLookup, LabourOfAShiftWithChargedAndPaidPrices) {
    // Charged and paid price stand in the same row, so both must change together when the count
    // passes from 200 to 201 guests.
    addPrice({"09", "0000000035", QDate(2020, 1, 1), {}, 0, 200, 250.00, 160.00});
    addPrice({"09", "0000000035", QDate(2020, 1, 1), {}, 201, {}, 230.00, 150.00});
    addPrice({"09", "0000000038", kToday.addDays(1), {}, 0, {}, 130.00, 90.00});  // not yet
    addPrice({"09", "0000000033", QDate(2020, 1, 1), {}, 0, {}, 180.00, 117.00}); // no morning
    // 200 is the last count of the first tier and 201 the first of the second, so a bound treated
    // as exclusive would show in one of the two cases.
    struct {
        double guests;
        double charged, paid;
    } cases[] = {{200, 250.00, 160.00}, {201, 230.00, 150.00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guests);
        // Morning: only cooks and cleaners work it (demo data).
        const DataPacket p = packetAt(rpc().result("GetProdMObra", {"09", "01", c.guests}));
        // Fixes the order as well as the contents, which is what makes the row numbers 0 and 1 in
        // the next lines valid. Product 33 has a price in the base but does not work this shift,
        // so it is absent.
        ASSERT_EQ(QStringList({"5.01.0003", "5.01.0006"}), column(p, "CDARVPROD"));
        EXPECT_DOUBLE_EQ(c.charged, num(p, 0, "VRITEPREBASE"));
        EXPECT_DOUBLE_EQ(c.paid, num(p, 0, "VRPAGOMAOOBRA"));
        // The price of this second product starts tomorrow. It is listed because it has a row in
        // the base and works the shift, with 0 for both prices.
        EXPECT_DOUBLE_EQ(0, num(p, 1, "VRITEPREBASE"));
        EXPECT_DOUBLE_EQ(0, num(p, 1, "VRPAGOMAOOBRA"));
    }
    // The night shift adds 5.01.0001, the product missing from the morning list, so the earlier
    // absence came from the shift and not from the price row.
    const DataPacket night = packetAt(rpc().result("GetProdMObra", {"09", "03", 100}));
    EXPECT_EQ(QStringList({"5.01.0001", "5.01.0003", "5.01.0006"}), column(night, "CDARVPROD"));
    // Without a shift every labour product of the base is offered.
    const DataPacket any = packetAt(rpc().result("GetProdMObra", {"09", "", 100}));
    EXPECT_EQ(QStringList({"5.01.0001", "5.01.0003", "5.01.0006"}), column(any, "CDARVPROD"));
    // An unknown shift gives an empty list, unlike an empty shift, which lifts the restriction.
    EXPECT_TRUE(packetAt(rpc().result("GetProdMObra", {"09", "99", 100})).isEmpty());
}

TEST_F(PricingLookup, LabourOfABudgetPricedInANewBaseForItsStoredGuests) {
    // Budget 1 of branch 0001 has 150 guests and three labour lines on shift 03.
    addPrice({"09", "0000000033", QDate(2020, 1, 1), {}, 0, 150, 170.00, 110.00});
    // GetMaoObraPrecoBase takes no guest count, so the tier has to come from the budget. Its 150
    // guests fall in the tier ending at 150, giving 170.00; a result of 160.00 would mean that
    // another count was used or that the bound was treated as exclusive.
    addPrice({"09", "0000000033", QDate(2020, 1, 1), {}, 151, {}, 160.00, 100.00});
    addPrice({"09", "0000000035", QDate(2026, 1, 1), QDate(2026, 6, 30), 0, {}, 240.00, 150.00});
    // The day changes and the guests do not. The waiter's row has no end and stays at 170.00,
    // while the cook's ends on 30 June, so 1 July gives 0.
    struct {
        QDate day;
        double waiter, cook;
    } cases[] = {{QDate(2026, 1, 1), 170.00, 240.00}, {QDate(2026, 7, 1), 170.00, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        const DataPacket p =
            packetAt(rpc().result("GetMaoObraPrecoBase",
                                  {"0001", "0000000001", "00", "09", c.day.toString(Qt::ISODate)}));
        // All three labour lines are expected on both days, whether or not the new base prices
        // them.
        ASSERT_EQ(3, p.rows.size());
        const int waiter = findRow(p, "CDPRODUTO", "0000000033");
        const int cook = findRow(p, "CDPRODUTO", "0000000035");
        const int maitre = findRow(p, "CDPRODUTO", "0000000036");
        ASSERT_TRUE(waiter >= 0 && cook >= 0 && maitre >= 0);
        EXPECT_DOUBLE_EQ(c.waiter, num(p, waiter, "VRCOBRMOBRA"));
        EXPECT_DOUBLE_EQ(c.cook, num(p, cook, "VRCOBRMOBRA"));
        // Nothing in base 09 prices this product, so its line comes back at 0.
        EXPECT_DOUBLE_EQ(0, num(p, maitre, "VRCOBRMOBRA"));
        EXPECT_EQ("5.01.0001", value(p, waiter, "CDARVPROD").toString());
        EXPECT_EQ("Noite", value(p, waiter, "DSTURNO").toString());
        // Only the prices follow the new base; the quantity is still the one stored in the budget
        // line.
        EXPECT_DOUBLE_EQ(10, num(p, waiter, "QTPRODMOBRA"));
    }
}

TEST_F(PricingLookup, HallsWithThePriceOfTheirHallProduct) {
    // Hall 002 is rented through product 40.
    addPrice({"09", "0000000040", QDate(2020, 1, 1), {}, 0, 150, 4000.00});
    addPrice({"09", "0000000040", QDate(2020, 1, 1), {}, 151, {}, 3800.00});
    // This price ended yesterday for every guest count, so the hall rented through product 41 must
    // fall back to 0.
    addPrice({"09", "0000000041", QDate(2020, 1, 1), kToday.addDays(-1), 0, {}, 2500.00});
    struct {
        double guests;
        double jardim;
    } cases[] = {{150, 4000.00}, {151, 3800.00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guests);
        const DataPacket all = packetAt(rpc().result("getPesqSalao", {"09", c.guests, "T"}));
        // With "T" all the halls are listed, even those without a price in the base. This differs
        // from the product search, where a product with no row in the base is left out.
        EXPECT_EQ(QStringList({"001", "002", "003", "004"}), column(all, "CDSALAOEVEN"));
        EXPECT_DOUBLE_EQ(0, num(all, 0, "VRITEPREBASE"));
        EXPECT_DOUBLE_EQ(c.jardim, num(all, 1, "VRITEPREBASE"));
        EXPECT_DOUBLE_EQ(0, num(all, 2, "VRITEPREBASE")); // its price ended yesterday
        // A hall code in place of "T" narrows the reply to that hall, and its price must be the
        // same as in the full list.
        const DataPacket one = packetAt(rpc().result("getPesqSalao", {"09", c.guests, "002"}));
        ASSERT_EQ(1, one.rows.size());
        EXPECT_EQ("Salão Jardim", value(one, 0, "NMSALAOEVEN").toString());
        EXPECT_DOUBLE_EQ(c.jardim, num(one, 0, "VRITEPREBASE"));
    }
    EXPECT_TRUE(packetAt(rpc().result("getPesqSalao", {"09", 100, "999"})).isEmpty());
    EXPECT_TRUE(packetAt(rpc().result("getPesqSalao", {"09", 100, "001' OR '1'='1"})).isEmpty());
}

TEST_F(PricingLookup, CostListUsesTheBranchsCostType) {
    // Branch 0002 prices at cost; its parameter names the cost type.
    exec("UPDATE CUSTOPRODUTO SET VRCUSTO = ? WHERE CDFILIAL = '0002' AND CDPRODUTO = "
         "'0000000001' AND CDTIPOCUSTO = '01'",
         {41.10});
    exec("UPDATE CUSTOPRODUTO SET VRCUSTO = ? WHERE CDFILIAL = '0002' AND CDPRODUTO = "
         "'0000000001' AND CDTIPOCUSTO = '02'",
         {43.20});
    // Removes the costs of every type, so product 2 has none whichever type the parameter names.
    exec("DELETE FROM CUSTOPRODUTO WHERE CDFILIAL = '0002' AND CDPRODUTO = '0000000002'");
    struct {
        const char* type;
        double cost;
    } cases[] = {{"01", 41.10}, {"02", 43.20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The parameter changes between two calls to the same server, so the list has to use its
        // current value: 41.10 in the first round, 43.20 in the second.
        exec("UPDATE PARAMORCA SET CDTIPOCUSTO = ? WHERE CDFILIAL = '0002'", {c.type});
        const DataPacket p = packetAt(rpc().result("GetCustoPesqProd", {"0002"}));
        const int coxinha = findRow(p, "CDARVPROD", "1.01.0001");
        const int quibe = findRow(p, "CDARVPROD", "1.01.0002");
        ASSERT_TRUE(coxinha >= 0 && quibe >= 0);
        EXPECT_DOUBLE_EQ(c.cost, num(p, coxinha, "VRCUSTO"));
        EXPECT_DOUBLE_EQ(0, num(p, quibe, "VRCUSTO")); // no cost registered
        // Type M marks labour, which has its own search and must not appear among the costs.
        EXPECT_FALSE(column(p, "IDTIPOPRODOREV").contains("M")) << "labour is not an item";
    }
}

TEST_F(PricingLookup, ComposedCostAddsUpTheTechnicalSheet) {
    const QString branch = "0002";
    // Clears the product's costs of every type before writing one under type 01, so a value left
    // from the demo data cannot enter the sums. This is also why asking for type 02 further down
    // finds nothing.
    auto cost = [&](const char* product, double v) {
        exec("DELETE FROM CUSTOPRODUTO WHERE CDFILIAL = ? AND CDPRODUTO = ?", {branch, product});
        exec("INSERT INTO CUSTOPRODUTO (CDFILIAL, CDPRODUTO, CDTIPOCUSTO, VRCUSTO) VALUES (?, ?, "
             "'01', ?)",
             {branch, product, v});
    };
    // Adds one component to a product's sheet. Calling it again for the same product with another
    // component extends the sheet, and the component may have a sheet of its own.
    auto part = [&](const char* product, const char* component, double qty) {
        exec("INSERT INTO COMPPRODUTO (CDPRODUTO, CDPRODCOMP, QTPRODCOMP) VALUES (?, ?, ?)",
             {product, component, qty});
    };
    cost("0000000016", 7.40);
    cost("0000000017", 1.25);
    cost("0000000030", 9.50);
    part("0000000014", "0000000016", 2);   // 14.80
    part("0000000014", "0000000017", 0.5); // + 0.625 -> 15.425 -> 15.43
    // Product 31 contains 14, which is itself composed of 16 and 17, so the sum has to go down two
    // levels.
    part("0000000031", "0000000014", 1);   // 15.425
    part("0000000031", "0000000030", 3);   // + 28.50 -> 43.925 -> 43.93
    // A hall rent without a cost of its own, composed of things that have one.
    part("0000000039", "0000000030", 1);
    part("0000000039", "0000000017", 2.24); // 9.50 + 2.80 = 12.30
    // A product with a cost and no sheet returns that cost. An empty type gives the same figure as
    // type 01, while 02 gives 0 because the components have no cost of that type. An unknown
    // product is no error: it still returns one row, with 0.
    struct {
        const char* product;
        const char* type;
        double cost;
    } cases[] = {
        {"0000000016", "01", 7.40},  {"0000000014", "01", 15.43}, {"0000000031", "01", 43.93},
        {"0000000039", "01", 12.30}, {"0000000039", "", 12.30},   {"0000000039", "02", 0},
        {"0000000040", "01", 0},     {"9999999999", "01", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " tipo " + c.type);
        const DataPacket p =
            packetAt(rpc().result("GetCompCusto", {branch, c.product, c.type, "P", "C"}));
        ASSERT_EQ(1, p.rows.size());
        EXPECT_DOUBLE_EQ(c.cost, num(p, 0, "VRCUSTO"));
    }
    // The cost list shows the hall rent at 0, which the screen completes with 12,30.
    const DataPacket list = packetAt(rpc().result("GetCustoPesqProd", {branch}));
    EXPECT_DOUBLE_EQ(0, num(list, findRow(list, "CDARVPROD", "6.01.0001"), "VRCUSTO"));

    // This must stay after the sums above: it closes a loop through products 31, 14 and 16, and
    // from then on none of them has a finite cost. The server has to answer with an error that
    // mentions the composition instead of following the loop.
    part("0000000016", "0000000031", 1); // 31 > 14 > 16 > 31
    const QJsonObject e = rpc().error("GetCompCusto", {branch, "0000000031", "01", "P", "C"});
    EXPECT_EQ(-32000, code(e));
    EXPECT_TRUE(e.value("message").toString().contains("composição"))
        << e.value("message").toString().toStdString();
}

TEST_F(PricingLookup, StoredQuantityAndLeadTimeOfAProduct) {
    // Budget 1 holds product 1 once (3); a second line of it adds up.
    struct {
        const char* product;
        // No value means that the product is not in the budget, for which an empty packet is
        // expected rather than a row with 0.
        std::optional<double> quantity;
    } before[] = {{"0000000001", 3}, {"0000000007", 25}, {"0000000040", {}}};
    for (const auto& c : before) {
        const DataPacket p =
            packetAt(rpc().result("GetVerifQtItem", {"0000000001", "00", "0001", c.product}));
        if (!c.quantity) {
            EXPECT_TRUE(p.isEmpty()) << c.product;
            continue;
        }
        ASSERT_EQ(1, p.rows.size()) << c.product;
        EXPECT_DOUBLE_EQ(*c.quantity, num(p, 0, "QTITEMORCEVE")) << c.product;
    }
    // Written by SQL under line number 99, for the same product 1 but with another option.
    exec("INSERT INTO ITEMORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, NRITEMORCEVE, "
         "CDPRODUTO, QTITEMORCEVE, VRITEMORCEVE, NROPCAITOREV) VALUES ('0001', '0000000001', "
         "'00', '0000000099', '0000000001', 2, 95, '2')");
    const DataPacket twice =
        packetAt(rpc().result("GetVerifQtItem", {"0000000001", "00", "0001", "0000000001"}));
    ASSERT_EQ(1, twice.rows.size());
    // The stored 3 and the added 2 come back as a single row with 5, not as two rows.
    EXPECT_DOUBLE_EQ(5, num(twice, 0, "QTITEMORCEVE"));
    // Another branch's budget with that number is another budget.
    EXPECT_TRUE(packetAt(rpc().result("GetVerifQtItem", {"0000000001", "00", "0002", "0000000001"}))
                    .isEmpty());

    // The product can be named by its tree code, as in the first case, or by its product code, as
    // in the second. A null lead time stands for an unknown product, which gives an empty packet.
    struct {
        const char* code;
        const char* lead;
    } leads[] = {{"1.01.0001", "48:00"}, {"0000000011", "72:00"}, {"9.99.9999", nullptr}};
    for (const auto& c : leads) {
        const DataPacket p = packetAt(rpc().result("GetPrazoProd", {c.code}));
        if (!c.lead) {
            EXPECT_TRUE(p.isEmpty()) << c.code;
            continue;
        }
        ASSERT_EQ(1, p.rows.size()) << c.code;
        EXPECT_EQ(c.lead, value(p, 0, "HRLIMPRODORE").toString()) << c.code;
    }
}

TEST_F(PricingLookup, BadArgumentsAreRefusedInPortuguese) {
    // A valid date, so in the cases that use it the refusal has to come from one of the other
    // arguments.
    const QString today = kToday.toString(Qt::ISODate);
    // Two codes are kept apart. -32602 is for arguments wrong in number, type or form, and -32000
    // for well-formed ones that the data or the rules reject, such as an unknown branch or -5
    // guests. Types are not converted: "150" is refused as a number and 1 as a text, and a date
    // must be in ISO form, so 18/12/2026 is refused.
    struct {
        const char* method;
        QJsonArray params;
        int code;
        const char* says;
    } cases[] = {
        {"GetPrecoBase", {"03", "00", "0000000001", "0001", today}, -32602, "Número de argumentos"},
        {"GetPrecoBase", {"03", "00", "0000000001", "0001", "18/12/2026", 150}, -32602, "data"},
        {"GetPrecoBase", {"03", "00", "0000000001", "0001", today, "150"}, -32602, "número"},
        {"GetMaoObraPrecoBase", {"0001", "0000000001", "00", "03", QJsonValue()}, -32602, "data"},
        {"GetProdPreco", {"X", "01", "", 150}, -32602, "use P ou G"},
        {"GetProdPreco", {"P", 1, "", 150}, -32602, "texto"},
        {"GetCustoPesqProd", {""}, -32000, "Filial não informada"},
        {"GetCustoPesqProd", {"9999"}, -32000, "não cadastrada"},
        {"GetCompCusto", {"0002", "0000000001", "01", "P"}, -32602, "Número de argumentos"},
        {"GetVerifQtItem", {"0000000001", "00", "0001"}, -32602, "Número de argumentos"},
        {"GetPrazoProd", {QJsonValue(QJsonArray{"1.01.0001"})}, -32602, "texto"},
        {"GetProdMObra", {"01", "03", true}, -32602, "número"},
        {"getPesqSalao", {"01", "150", "T"}, -32602, "número"},
        {"setVrUnitItens", {"0001", "0000000001", "00"}, -32602, "Número de argumentos"},
        {"setVrUnitItens", {"0001", "0000000999", "00", 100}, -32000, "não encontrado"},
        {"setVrUnitItens", {"", "0000000001", "00", 100}, -32000, "Filial não informada"},
        {"SetAtuValorUni", {"0001", "0000000001", "01", 100, "talvez"}, -32602, "\"S\" ou \"N\""},
        {"SetAtuValorUni", {"0001", "0000000999", "01", 100, "N"}, -32000, "não encontrado"},
        {"SetAtuValorUni", {"0001", "0000000001", "01", -5, "N"}, -32000, "negativa"},
    };
    for (const auto& c : cases) {
        const QJsonObject e = rpc().error(c.method, c.params);
        const QString message = e.value("message").toString();
        EXPECT_EQ(c.code, code(e)) << c.method << ": " << message.toStdString();
        // Only a fragment of each message is required, so the wording around it may change without
        // breaking the test.
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says)))
            << c.method << ": " << message.toStdString();
    }
    // The server keeps serving after every refusal.
    EXPECT_FALSE(packetAt(rpc().result("GetPrazoProd", {"1.01.0001"})).isEmpty());
}

TEST_F(PricingLookup, ProductsWithoutATypeAreListedAsProducts) {
    // The column's NOT NULL is this schema's own; a database kept by other
    // programs may hold products without a type, and they are products.
    const QStringList ddl =
        testBackend() == Backend::Postgres
            ? QStringList{"ALTER TABLE PRODUTO ALTER COLUMN IDTIPOPRODOREV DROP NOT NULL"}
            : QStringList{"CREATE TABLE PRODUTO_SEM_TIPO AS SELECT * FROM PRODUTO",
                          "DROP TABLE PRODUTO", "ALTER TABLE PRODUTO_SEM_TIPO RENAME TO PRODUTO"};
    for (const QString& statement : ddl) {
        QSqlQuery q(db_->sql());
        // Asserted here in the test body, so a failed statement ends the test. The same assertion
        // inside exec would only leave exec, and the updates below would run against the unchanged
        // table.
        ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
    }
    // Three ways of having no type: NULL, empty and blank. NULL needs care in SQL, because
    // comparing it with 'M' is neither true nor false, so a plain "not M" condition would lose
    // product 3.
    exec("UPDATE PRODUTO SET IDTIPOPRODOREV = NULL WHERE CDPRODUTO = '0000000003'");
    exec("UPDATE PRODUTO SET IDTIPOPRODOREV = '' WHERE CDPRODUTO = '0000000004'");
    exec("UPDATE PRODUTO SET IDTIPOPRODOREV = ' ' WHERE CDPRODUTO = '0000000005'");
    // Labour product 33 is priced as well, so its absence from the search below is due to its type
    // and not to a missing price.
    for (const char* product : {"0000000003", "0000000004", "0000000005", "0000000033"})
        addPrice({"09", product, QDate(2020, 1, 1), {}, 0, {}, 10.00});
    const QStringList searched =
        column(packetAt(rpc().result("GetProdPreco", {"P", "09", "", 10})), "CDARVPROD");
    EXPECT_EQ(QStringList({"1.01.0003", "1.01.0004", "1.01.0005"}), searched);
    const QStringList costed =
        column(packetAt(rpc().result("GetCustoPesqProd", {"0001"})), "CDARVPROD");
    // The cost list is not limited to a price base and holds many other products, so only the
    // presence of these three is checked.
    for (const char* tree : {"1.01.0003", "1.01.0004", "1.01.0005"})
        EXPECT_TRUE(costed.contains(tree)) << tree;
    EXPECT_FALSE(costed.contains("5.01.0001")) << "labour is not an item";
}
