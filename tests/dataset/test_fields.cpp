// Field types, sizes, nulls, formats, data assignment and work copies,
// calculated and aggregate fields.
#include "sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace eventos::dataset;
using namespace eventos::dataset::testing;

TEST(DataSetFields, SizesAreEnforcedAndFixedTextsPadded) {
    DataSet ds("cdsOrcaFesta", {FieldDef::string("CDFILIAL", 4), FieldDef::fixed("NRSEQORCAEVE", 2),
                                FieldDef::fixed("IDTPORCAEVEN", 1)});
    ds.createDataSet();
    ds.append();
    ds.fieldByName("CDFILIAL").setAsString("000123");
    ds.fieldByName("NRSEQORCAEVE").setAsString("0");
    ds.fieldByName("IDTPORCAEVEN").setAsString("");
    ds.post();
    EXPECT_EQ("0001", str(ds.fieldByName("CDFILIAL").asString()));
    EXPECT_EQ("0 ", str(ds.fieldByName("NRSEQORCAEVE").asString()));
    EXPECT_EQ(" ", str(ds.fieldByName("IDTPORCAEVEN").asString()));
}

TEST(DataSetFields, NullIsDistinctFromEmpty) {
    DataSet ds("cds",
               {FieldDef::string("A", 10), FieldDef::string("B", 10), FieldDef::number("N")});
    ds.createDataSet();
    ds.append();
    ds.fieldByName("A").setAsString("");
    ds.fieldByName("N").setAsString("");
    ds.post();
    EXPECT_FALSE(ds.fieldByName("A").isNull());
    EXPECT_TRUE(ds.fieldByName("B").isNull());
    EXPECT_TRUE(ds.fieldByName("N").isNull());
    EXPECT_EQ("", str(ds.fieldByName("B").asString()));
    EXPECT_EQ(0.0, ds.fieldByName("N").asFloat());
    const DataPacket p = ds.data();
    EXPECT_TRUE(p.rows[0][0].isValid());
    EXPECT_FALSE(p.rows[0][1].isValid());
    ds.edit();
    ds.fieldByName("A").clear();
    ds.post();
    EXPECT_TRUE(ds.fieldByName("A").isNull());
}

TEST(DataSetFields, ReadAndWriteAsTextNumberDateAndBytes) {
    DataSet ds("cds", {FieldDef::string("NRITEMORCEVE", 10), FieldDef::number("QT"),
                       FieldDef::dateTime("DT"), FieldDef::blob("TX")});
    ds.createDataSet();
    ds.append();
    struct Case {
        const char* field;
        QString typed;
        QString asString;
    } cases[] = {
        {"QT", "1234,5", "1234.5"},
        {"QT", "1.234,56", "1234.56"},
        {"QT", "0.25", "0.25"},
        {"QT", "-2,675", "-2.675"},
        {"QT", " 7 ", "7"},
        {"NRITEMORCEVE", "0000000007", "0000000007"},
        {"DT", "18/12/2026 14:05", "2026-12-18T14:05:00"},
        {"DT", "2026-12-18T14:05:09", "2026-12-18T14:05:09"},
        {"DT", "18/12/2026", "2026-12-18T00:00:00"},
        {"TX", "{\\rtf1 ç}", "{\\rtf1 ç}"},
    };
    for (const Case& c : cases) {
        ds.fieldByName(c.field).setAsString(c.typed);
        EXPECT_EQ(str(c.asString), str(ds.fieldByName(c.field).asString()))
            << c.field << " " << str(c.typed);
    }
    EXPECT_THROW(ds.fieldByName("QT").setAsString("12a"), DataSetError);
    EXPECT_THROW(ds.fieldByName("DT").setAsString("32/13/2026"), DataSetError);
    ds.fieldByName("NRITEMORCEVE").setAsFloat(12);
    EXPECT_EQ(12.0, ds.fieldByName("NRITEMORCEVE").asFloat());
    EXPECT_EQ("12", str(ds.fieldByName("NRITEMORCEVE").asString()));
    ds.fieldByName("NRITEMORCEVE").setAsString("abc");
    EXPECT_THROW(ds.fieldByName("NRITEMORCEVE").asFloat(), DataSetError);
    ds.fieldByName("QT").setValue(QString("3,5"));
    EXPECT_EQ(3.5, ds.fieldByName("QT").asFloat());
    ds.fieldByName("TX").setAsBytes(QByteArray("\x00\x01", 2));
    EXPECT_EQ(QByteArray("\x00\x01", 2), ds.fieldByName("TX").asBytes());
    ds.fieldByName("DT").setAsDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678)));
    EXPECT_EQ(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), ds.fieldByName("DT").asDateTime());
}

TEST(DataSetFields, NumberFormatsUseBrazilianSeparators) {
    struct Case {
        double value;
        const char* mask;
        const char* expected;
    } cases[] = {
        {1234567.891, "#,##0.00", "1.234.567,89"},
        {1234.5, "#,##0.000", "1.234,500"},
        {2.675, "#,##0.00", "2,68"},
        {1.005, "0.00", "1,01"},
        {-2.675, "#,##0.00", "-2,68"},
        {0.006, "0.00", "0,01"},
        {-0.001, "#,##0.00", "0,00"},
        {999.995, "#,##0.00", "1.000,00"},
        {0, "#,##0.00", "0,00"},
        {1234.5, "0.00", "1234,50"},
        {1234.5, "0.000", "1234,500"},
        {100, "#,##0.00", "100,00"},
        {1234.5, "", "1234,5"},
        {-0.25, "", "-0,25"},
        {1e15, "#,##0.00", "1.000.000.000.000.000,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, str(formatNumber(c.value, c.mask))) << c.value << " " << c.mask;
    EXPECT_EQ("1234.5", str(plainNumber(1234.5)));
    EXPECT_EQ("0.1", str(plainNumber(0.1 + 0.2 - 0.2)));
    EXPECT_EQ("1000000000000000", str(plainNumber(1e15)));
}

TEST(DataSetFields, DisplayAndEditTextFollowTheFieldFormats) {
    DataSet ds("cdsItemOrca", lineFields());
    ds.onCalcFields = lineTotal;
    ds.createDataSet();
    addLine(ds, "0000000001", "P1", 1234.5, 10);
    Field& qty = ds.fieldByName("QTITEMORCEVE");
    EXPECT_EQ("1.234,500", str(qty.displayText()));
    EXPECT_EQ("1234,50", str(qty.editText()));
    EXPECT_EQ("12.345,00", str(ds.fieldByName("ValorTotal").displayText()));
    EXPECT_EQ("", str(ds.fieldByName("VRDESCITOREV").displayText()));
    ds.fieldByName("CDARVPROD").onGetText = [](const Field& f) { return "<" + f.asString() + ">"; };
    EXPECT_EQ("<P1>", str(ds.fieldByName("CDARVPROD").displayText()));
    EXPECT_EQ("<P1>", str(ds.displayTextAt(0, ds.fieldByName("CDARVPROD").index())));
    ds.fieldByName("CDARVPROD").onGetText = nullptr;
    EXPECT_EQ("P1", str(ds.fieldByName("CDARVPROD").displayText()));
    EXPECT_EQ("Quantidade", str(qty.def().label));
}

TEST(DataSetFields, DataAssignmentMatchesFieldsByName) {
    DataSet ds("cdsSalao", hallFields());
    DataPacket p;
    p.fields = {{"VRCOBRSALAO", FieldType::Float, 0},
                {"EXTRA", FieldType::String, 5},
                {"cdsalaoeven", FieldType::String, 3},
                {"NMSALAOEVEN", FieldType::String, 50},
                {"CdFilial", FieldType::String, 4}};
    p.rows = {Row{10.0, QString("x"), QString("001"), QString("Azul"), QVariant()},
              Row{QVariant(), QString("y"), QString("002"), QString("Verde"), QString("0001")}};
    int opens = 0, scrolls = 0;
    ds.afterOpen = [&](DataSet&) { ++opens; };
    ds.afterScroll = [&](DataSet&) { ++scrolls; };
    ds.setData(p);
    EXPECT_EQ(1, opens);
    EXPECT_EQ(1, scrolls);
    EXPECT_EQ(State::Browse, ds.state());
    EXPECT_EQ(2, ds.recordCount());
    EXPECT_EQ(0, ds.recNo());
    EXPECT_EQ("001", str(ds.fieldByName("CDSALAOEVEN").asString()));
    EXPECT_EQ("Azul", str(ds.fieldByName("NMSALAOEVEN").asString()));
    EXPECT_TRUE(ds.fieldByName("CDFILIAL").isNull()); // null in the packet
    EXPECT_EQ(nullptr, ds.findField("EXTRA"));        // not in the set
    EXPECT_EQ("0001", str(ds.valueAt(1, ds.fieldByName("CDFILIAL").index()).toString()));
    EXPECT_TRUE(ds.valueAt(1, ds.fieldByName("VRCOBRSALAO").index()).isNull());
    EXPECT_EQ(4, ds.fieldCount());
    // An empty packet opens the set without a current record.
    p.rows.clear();
    ds.setData(p);
    EXPECT_EQ(2, opens);
    EXPECT_EQ(1, scrolls);
    EXPECT_TRUE(ds.isEmpty());
}

TEST(DataSetFields, DataAssignmentRefusesValuesOfTheWrongTypeAndKeepsTheOldRecords) {
    DataSet ds("cdsSalao", hallFields());
    ds.setData(hallPacket({{"0001", "001", "Azul", 1.0}}));
    DataPacket bad = hallPacket({});
    bad.fields.last() = {"VRCOBRSALAO", FieldType::String, 10};
    bad.rows = {Row{QString("0001"), QString("001"), QString("Azul"), QString("1,5")},
                Row{QString("0001"), QString("002"), QString("Verde"), QString("muito")}};
    try {
        ds.setData(bad);
        FAIL();
    } catch (const DataSetError& e) {
        EXPECT_TRUE(e.message().contains("Linha 2")) << e.what();
        EXPECT_TRUE(e.message().contains("muito")) << e.what();
    }
    EXPECT_EQ(1, ds.recordCount());
    EXPECT_EQ("Azul", str(ds.fieldByName("NMSALAOEVEN").asString()));
}

// A packet that lacks a field of the set does not fit it: reading it would
// give that field an empty value on every record (a price of 0, a code "").
TEST(DataSetFields, DataAssignmentRefusesAPacketWithoutAFieldOfTheSet) {
    DataSet ds("cdsSalao", hallFields());
    ds.setData(hallPacket({{"0001", "001", "Azul", 1.0}}));
    int opens = 0;
    ds.afterOpen = [&](DataSet&) { ++opens; };
    for (const char* missing : {"CDFILIAL", "NMSALAOEVEN", "VRCOBRSALAO"}) {
        DataPacket p = hallPacket({{"0002", "002", "Verde", 2.0}});
        const int at = p.indexOf(QString::fromLatin1(missing));
        p.fields.removeAt(at);
        for (Row& r : p.rows)
            r.removeAt(at);
        try {
            ds.setData(p);
            ADD_FAILURE() << "a packet without " << missing << " was read";
        } catch (const DataSetError& e) {
            EXPECT_EQ(QStringLiteral("Os dados recebidos para o conjunto \"cdsSalao\" não trazem "
                                     "o campo \"%1\".")
                          .arg(QString::fromLatin1(missing)),
                      e.message());
        }
        EXPECT_EQ(0, opens) << missing;
        ASSERT_EQ(1, ds.recordCount()) << missing;
        EXPECT_EQ("Azul", str(ds.fieldByName("NMSALAOEVEN").asString())) << missing;
    }
    // Rows without any field are no data either.
    DataPacket noFields;
    noFields.rows = {Row{}};
    EXPECT_THROW(ds.setData(noFields), DataSetError);
    EXPECT_EQ(1, ds.recordCount());
    // The null packet of an unused reply position is an empty set.
    ds.setData(DataPacket{});
    EXPECT_EQ(1, opens);
    EXPECT_TRUE(ds.isEmpty());
}

TEST(DataSetFields, ASetWithoutFieldsTakesThePackets) {
    DataSet ds("cdsPesqProd");
    DataPacket p;
    p.fields = {{"CDARVPROD", FieldType::String, 20}, {"VRITEPREBASE", FieldType::Float, 0}};
    p.rows = {Row{QString("01.001"), 12.5}};
    ds.setData(p);
    ASSERT_EQ(2, ds.fieldCount());
    EXPECT_EQ(FieldType::Float, ds.fieldByName("VRITEPREBASE").type());
    EXPECT_EQ(12.5, ds.fieldByName("VRITEPREBASE").asFloat());
    EXPECT_EQ(p.fields, ds.packetFields());
    // A later packet with another layout brings its own fields.
    p.fields = {{"CDPRODUTO", FieldType::String, 10}};
    p.rows = {Row{QString("X")}};
    ds.setData(p);
    ASSERT_EQ(1, ds.fieldCount());
    EXPECT_EQ("X", str(ds.fieldByName("CDPRODUTO").asString()));
}

TEST(DataSetFields, DataRoundTripsThroughThePacket) {
    DataSet a("cdsOrcaFesta", {FieldDef::string("CDFILIAL", 4), FieldDef::fixed("NRSEQORCAEVE", 2),
                               FieldDef::number("QTHREVENTO"), FieldDef::dateTime("DTINCLORCEVE"),
                               FieldDef::blob("TX")});
    a.createDataSet();
    a.append();
    a.fieldByName("CDFILIAL").setAsString("0001");
    a.fieldByName("NRSEQORCAEVE").setAsString("0");
    a.fieldByName("QTHREVENTO").setAsFloat(4.5);
    a.fieldByName("DTINCLORCEVE").setAsDateTime(QDateTime(QDate(2026, 12, 18), QTime(14, 5)));
    a.fieldByName("TX").setAsBytes(QByteArray("\xff\x00rtf", 5));
    a.post();
    a.append();
    a.fieldByName("CDFILIAL").setAsString("");
    a.post();
    DataSet b("copia", a.fieldDefs());
    b.setData(decodeDataPacket(encodeDataPacket(a.data())));
    EXPECT_EQ(a.data().rows, b.data().rows);
}

// A packet handed over (its rows become the records) reads exactly as the
// same packet copied: values converted to the fields, the calculated field
// computed, columns in another order or unknown to the set, a packet still
// held elsewhere left as it was.
TEST(DataSetFields, APacketGivenUpReadsAsTheSamePacketCopied) {
    QList<PacketField> inOrder;
    for (const FieldDef& f : lineFields())
        if (f.kind == FieldKind::Data)
            inOrder.append({f.name, f.type, f.type == FieldType::Float ? 0 : f.size});
    auto rowOf = [](const QList<PacketField>& fields, const QString& item, double qty) {
        Row r;
        for (const PacketField& f : fields) {
            if (f.name == "NRITEMORCEVE")
                r << item;
            else if (f.name == "QTITEMORCEVE")
                r << qty;
            else if (f.name == "VRITEMORCEVE")
                r << QString("10,5"); // a number as text: converted
            else if (f.name == "NRSEQORCAEVE")
                r << QString("0"); // padded to its size
            else if (f.name == "NMPRODUTO")
                r << QString(60, 'x'); // cut to its size
            else if (f.type == FieldType::Float)
                r << QVariant();
            else
                r << f.name.left(2);
        }
        return r;
    };
    QList<PacketField> reordered = inOrder;
    std::reverse(reordered.begin(), reordered.end());
    reordered.insert(3, PacketField{"EXTRA", FieldType::String, 5});
    for (const auto& fields : {inOrder, reordered}) {
        DataPacket p;
        p.fields = fields;
        for (int i = 1; i <= 3; ++i)
            p.rows << rowOf(fields, QString::number(i), i);
        DataSet copied("cdsItemOrca", lineFields());
        copied.onCalcFields = lineTotal;
        copied.setData(p);
        const DataPacket held = p;
        DataSet given("cdsItemOrca", lineFields());
        given.onCalcFields = lineTotal;
        given.setData(std::move(p));
        EXPECT_EQ(copied.data().rows, given.data().rows) << fields.size();
        EXPECT_EQ(QStringList({"10.5", "21", "31.5"}), column(given, "ValorTotal")) << fields.size();
        EXPECT_EQ("0 ", str(given.fieldByName("NRSEQORCAEVE").asString()));
        EXPECT_EQ(50, given.fieldByName("NMPRODUTO").asString().size());
        // The copy another holder kept is untouched.
        EXPECT_EQ(rowOf(fields, "1", 1), held.rows.at(0)) << fields.size();
        DataSet fromHeld("cdsItemOrca", lineFields());
        fromHeld.setData(DataPacket(held));
        EXPECT_EQ(copied.data().rows, fromHeld.data().rows) << fields.size();
    }
    // A value that does not convert leaves the set as it was.
    DataSet ds("cdsItemOrca", lineFields());
    DataPacket good;
    good.fields = inOrder;
    good.rows << rowOf(inOrder, "1", 1);
    ds.setData(std::move(good));
    DataPacket bad;
    bad.fields = inOrder;
    bad.rows << rowOf(inOrder, "7", 1) << rowOf(inOrder, "8", 1);
    bad.rows[1][inOrder.indexOf(PacketField{"QTITEMORCEVE", FieldType::Float, 0})] =
        QString("muito");
    EXPECT_THROW(ds.setData(std::move(bad)), DataSetError);
    ASSERT_EQ(1, ds.recordCount());
    EXPECT_EQ("1", str(ds.fieldByName("NRITEMORCEVE").asString()));
}

TEST(DataSetFields, WorkCopyTakesPendingChangesAndThenFilters) {
    DataSet lines("cdsItemOrca", lineFields());
    lines.onCalcFields = lineTotal;
    lines.createDataSet();
    addLine(lines, "0000000001", "P1", 2, 10, "0001", "0000000001");
    addLine(lines, "0000000002", "P2", 3, 10, "0001", "0000000002");
    addLine(lines, "0000000003", "P3", 4, 10, "0001", "0000000001");
    lines.mergeChangeLog();
    lines.first();
    lines.edit();
    lines.fieldByName("QTITEMORCEVE").setAsFloat(5); // posted below, not merged
    lines.post();

    DataSet aux("cdsItemOrcaAux");
    QList<FieldDef> auxFields;
    for (const char* n : {"CDFILIAL", "NRORCAEVENTO", "NRITEMORCEVE", "QTITEMORCEVE",
                          "VRITEMORCEVE", "VRDESCITOREV", "VRACREITOREV", "NRSEQORCAEVE"})
        auxFields.append(lines.fieldByName(n).def());
    auxFields.append(FieldDef::calculated("ValorTotal", FieldType::Float));
    aux.setFieldDefs(auxFields);
    aux.onCalcFields = lineTotal;
    aux.createDataSet();
    aux.setFilter("CDFILIAL = " + DataSet::quoted("0001") +
                  " AND NRORCAEVENTO = " + DataSet::quoted("0000000001"));
    aux.setFiltered(true);
    aux.copyFrom(lines);
    EXPECT_EQ(2, aux.recordCount());
    EXPECT_EQ(0, aux.changeCount());
    EXPECT_EQ(QStringList({"5", "4"}), column(aux, "QTITEMORCEVE"));
    EXPECT_EQ(QStringList({"50", "40"}), column(aux, "ValorTotal"));
    // The source is untouched.
    EXPECT_EQ(1, lines.changeCount());
    EXPECT_EQ(3, lines.recordCount());
}

// A copy holds the values in its own fields' forms: cut or padded to its
// sizes, converted to its types; a value that does not convert leaves the
// copy as it was.
TEST(DataSetFields, ACopyTakesItsOwnFieldsFormsOrStaysAsItWas) {
    DataSet source("cds", {FieldDef::string("CODE", 10), FieldDef::fixed("SEQ", 2),
                           FieldDef::string("QTY", 10), FieldDef::number("VALUE")});
    source.createDataSet();
    for (const auto& [code, qty] : {std::pair{"ABCDEFGH", "1,5"}, {"XY", "2"}}) {
        source.append();
        source.fieldByName("CODE").setAsString(code);
        source.fieldByName("SEQ").setAsString("7");
        source.fieldByName("QTY").setAsString(qty);
        source.fieldByName("VALUE").setAsFloat(2.5);
        source.post();
    }
    DataSet same("same", source.fieldDefs());
    same.copyFrom(source);
    EXPECT_EQ(source.data().rows, same.data().rows);

    DataSet other("other", {FieldDef::number("VALUE"), FieldDef::string("CODE", 4),
                            FieldDef::fixed("SEQ", 3), FieldDef::number("QTY")});
    other.copyFrom(source);
    EXPECT_EQ(QStringList({"ABCD", "XY"}), column(other, "CODE"));
    EXPECT_EQ(QStringList({"7  ", "7  "}), column(other, "SEQ"));
    EXPECT_EQ(QStringList({"1.5", "2"}), column(other, "QTY"));
    EXPECT_EQ(QStringList({"2.5", "2.5"}), column(other, "VALUE"));

    source.last();
    source.edit();
    source.fieldByName("QTY").setAsString("muito");
    source.post();
    EXPECT_THROW(other.copyFrom(source), DataSetError);
    EXPECT_EQ(QStringList({"1.5", "2"}), column(other, "QTY"));
    EXPECT_EQ(QStringList({"ABCD", "XY"}), column(other, "CODE"));
}

TEST(DataSetFields, CalculatedFieldFollowsItsInputsOnEveryRow) {
    DataSet ds("cdsItemOrca", lineFields());
    ds.onCalcFields = lineTotal;
    ds.createDataSet();
    addLine(ds, "0000000001", "P1", 2, 10.006);
    addLine(ds, "0000000002", "P2", 3, 1);
    const int total = ds.fieldByName("ValorTotal").index();
    EXPECT_EQ(20.02, ds.valueAt(0, total).toDouble()); // unit price rounded first
    EXPECT_EQ(3.0, ds.valueAt(1, total).toDouble());
    ds.first();
    ds.edit();
    ds.fieldByName("VRDESCITOREV").setAsFloat(0.02);
    EXPECT_EQ(20.0, ds.fieldByName("ValorTotal").asFloat()); // while typing
    EXPECT_EQ(20.0, ds.valueAt(0, total).toDouble());        // the grid sees the edit
    ds.cancel();
    EXPECT_EQ(20.02, ds.fieldByName("ValorTotal").asFloat());
    ds.append();
    EXPECT_EQ(0.0, ds.fieldByName("ValorTotal").asFloat()); // nulls count as zero
    ds.fieldByName("QTITEMORCEVE").setAsFloat(1);
    ds.fieldByName("VRITEMORCEVE").setAsFloat(7);
    EXPECT_EQ(7.0, ds.valueAt(ds.insertRow(), total).toDouble());
    ds.cancel();
}

// Passes over every row read the values in place: a calculated field as the
// set computed it with its record, the record being typed as typed so far.
TEST(DataSetFields, StoredValuesAreReadWithoutComputingAgain) {
    DataSet ds("cdsItemOrca", lineFields());
    ds.onCalcFields = lineTotal;
    ds.createDataSet();
    addLine(ds, "0000000001", "P1", 2, 10);
    addLine(ds, "0000000002", "P2", 3, 1);
    const int total = ds.fieldByName("ValorTotal").index();
    const int item = ds.fieldByName("NRITEMORCEVE").index();
    int runs = 0;
    ds.onCalcFields = [&runs](DataSet& s) {
        ++runs;
        lineTotal(s);
    };
    EXPECT_EQ(20.0, ds.storedValueAt(0, total).toDouble());
    EXPECT_EQ(3.0, ds.storedValueAt(1, total).toDouble());
    EXPECT_EQ("0000000002", str(ds.storedValueAt(1, item).toString()));
    EXPECT_EQ(0, runs);
    EXPECT_EQ(ds.valueAt(0, total), ds.storedValueAt(0, total));
    ds.first();
    ds.edit();
    ds.fieldByName("QTITEMORCEVE").setAsFloat(5);
    EXPECT_EQ(50.0, ds.storedValueAt(0, total).toDouble()); // the edit, computed once
    EXPECT_EQ(50.0, ds.storedValueAt(0, total).toDouble());
    ds.post();
    EXPECT_EQ(50.0, ds.storedValueAt(0, total).toDouble());
    for (const auto& [row, field] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 99}})
        EXPECT_FALSE(ds.storedValueAt(row, field).isValid()) << row << " " << field;
}

TEST(DataSetFields, CalculationMayOnlyWriteCalculatedFields) {
    DataSet ds("cdsItemOrca", lineFields());
    ds.createDataSet();
    addLine(ds, "0000000001", "P1", 2, 10);
    ds.onCalcFields = [](DataSet& s) { s.fieldByName("NMPRODUTO").setAsString("x"); };
    EXPECT_THROW(ds.valueAt(0, ds.fieldByName("ValorTotal").index()), DataSetError);
    ds.onCalcFields = nullptr;
    EXPECT_FALSE(ds.valueAt(0, ds.fieldByName("ValorTotal").index()).isValid());
}

TEST(DataSetFields, CaptionCalculatedFromTwoFields) {
    DataSet ds("cdsOrcaFesta",
               {FieldDef::string("NRORCAEVENTO", 10), FieldDef::string("DSTITUORCEVE", 100),
                FieldDef::calculated("NRORCADSTITU", FieldType::String, 115)});
    ds.onCalcFields = [](DataSet& s) {
        s.fieldByName("NRORCADSTITU")
            .setAsString(s.fieldByName("NRORCAEVENTO").asString() + " - " +
                         s.fieldByName("DSTITUORCEVE").asString());
    };
    ds.createDataSet();
    ds.append();
    ds.fieldByName("DSTITUORCEVE").setAsString("Festa");
    EXPECT_EQ(" - Festa", str(ds.fieldByName("NRORCADSTITU").asString()));
    ds.fieldByName("NRORCAEVENTO").setAsString("0000000001");
    ds.fieldByName("DSTITUORCEVE").clear();
    EXPECT_EQ("0000000001 - ", str(ds.fieldByName("NRORCADSTITU").asString()));
}

TEST(DataSetFields, SumAggregateOverVisibleRecordsAndNullWhenEmpty) {
    QList<FieldDef> fields = hallFields();
    fields.append(FieldDef::aggregate("TOTALSALAO", "SUM(VRCOBRSALAO)"));
    DataSet ds("cdsSalaoAux", fields);
    ds.setAggregatesActive(true);
    ds.createDataSet();
    EXPECT_FALSE(ds.aggregateValue("TOTALSALAO").isValid());
    EXPECT_TRUE(ds.fieldByName("TOTALSALAO").isNull());
    ds.setData(hallPacket({{"0001", "001", "Azul", 100.25},
                           {"0001", "002", "Verde", 200.5},
                           {"0002", "003", "Rosa", 1}}));
    EXPECT_EQ(301.75, ds.fieldByName("TOTALSALAO").asFloat());
    ds.setFilter("CDFILIAL = '0002'");
    ds.setFiltered(true);
    EXPECT_EQ(1.0, ds.aggregateValue("TOTALSALAO").toDouble());
    ds.setFiltered(false);
    ds.setAggregatesActive(false);
    EXPECT_FALSE(ds.aggregateValue("TOTALSALAO").isValid());
    ds.setAggregatesActive(true);
    ds.emptyDataSet();
    EXPECT_FALSE(ds.aggregateValue("TOTALSALAO").isValid());
    EXPECT_THROW(ds.aggregateValue("VRCOBRSALAO"), DataSetError);
    EXPECT_THROW(ds.fieldByName("TOTALSALAO").setAsFloat(1), DataSetError);
}

TEST(DataSetFields, SumOfACalculatedField) {
    QList<FieldDef> fields = lineFields();
    fields.append(FieldDef::aggregate("TOTAL", "sum( ValorTotal )"));
    DataSet ds("cdsItemOrcaAux", fields);
    ds.onCalcFields = lineTotal;
    ds.setAggregatesActive(true);
    ds.createDataSet();
    addLine(ds, "0000000001", "P1", 2, 10);
    addLine(ds, "0000000002", "P2", 1, 0.5);
    EXPECT_EQ(20.5, ds.aggregateValue("TOTAL").toDouble());
}

TEST(DataSetFields, UnsupportedAggregateIsRefusedOnOpen) {
    DataSet ds("cds", {FieldDef::number("V"), FieldDef::aggregate("T", "AVG(V)")});
    EXPECT_THROW(ds.createDataSet(), DataSetError);
    DataSet ds2("cds", {FieldDef::string("V", 3), FieldDef::aggregate("T", "SUM(V)")});
    EXPECT_THROW(ds2.createDataSet(), DataSetError);
}

TEST(DataSetFields, FieldListIsValidated) {
    DataSet ds("cds");
    EXPECT_THROW(ds.setFieldDefs({FieldDef::string("A", 1), FieldDef::string("a", 1)}),
                 DataSetError);
    EXPECT_THROW(ds.setFieldDefs({FieldDef::fixed("A", 0)}), DataSetError);
    EXPECT_THROW(ds.setFieldDefs({FieldDef::string("", 1)}), DataSetError);
    ds.addFieldDef(FieldDef::string("A", 1));
    ds.addFieldDef(FieldDef::number("B"));
    EXPECT_EQ(2, ds.fieldCount());
    EXPECT_EQ(1, ds.fieldByName("B").index());
    EXPECT_THROW(ds.field(2), DataSetError);
    EXPECT_EQ("B", str(ds.field(1).name()));
}
