// Record-set and packet costs at the sizes of a large budget: 10,000 product
// lines in the layout of cdsItemOrca (25 fields with the calculated line total).
// The packet codec (packets written as text by dataPacketJson / changePacketJson,
// read back by the decoders) is measured against building and parsing the same
// values with QJsonDocument directly; the ratios are printed after the run.
#include "platform/dataset/dataset.h"
#include "platform/dataset/packet_text.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

using namespace eventos::dataset;

namespace {

// Other figures here lean on this count. appendLine starts a new budget number every 1000 lines,
// so 10000 lines make budgets 1 to 10, and the filter benchmark expects budget 5 to be complete.
constexpr int kLines = 10000;

// Rounds to two decimals with halves going away from zero: 0.125 becomes 12.5, then 13, then 0.13,
// and -0.125 becomes -0.13.
double round2(double x) {
    return std::round(x * 100.0) / 100.0;
}

// The order is part of the contract: appendLine writes by index, so a field put in or moved here
// shifts every index after it. QTITEMORCEVE is 7, the calculated ValorTotal is 13 and
// IDTIPOPRODOREV is 24.
QList<FieldDef> itemOrcaFields() {
    return {FieldDef::string("CDFILIAL", 4).asHidden(),
            FieldDef::string("NRORCAEVENTO", 10).asHidden(),
            FieldDef::string("NRITEMORCEVE", 10).asHidden(),
            FieldDef::string("CDPRODUTO", 10).asHidden(),
            FieldDef::string("CDARVPROD", 20, "Produto"),
            FieldDef::string("NMPRODUTO", 50, "Nome do Produto"),
            FieldDef::string("CDSUBGRPRODREL", 10, "Grupo"),
            FieldDef::number("QTITEMORCEVE", "Quantidade", "#,##0.000", "0.00"),
            FieldDef::string("SGUNIDADE", 10, "UN."),
            FieldDef::number("QTADICORCEVE", "Qt. Reserva", "#,##0.00"),
            FieldDef::number("VRITEMORCEVE", "Preço Unit.", "#,##0.00", "0.00"),
            FieldDef::number("VRDESCITOREV", "Vr. Desc.", "#,##0.00", "0.00"),
            FieldDef::number("VRACREITOREV", "Vr. Acres.", "#,##0.00", "0.00"),
            FieldDef::calculated("ValorTotal", FieldType::Float, 0, "Valor Total")
                .withFormats("#,##0.00", "0.00"),
            FieldDef::string("CDGRTOTAPROD", 3, "Tot."),
            FieldDef::string("NROPCAITOREV", 2, "Opção"),
            FieldDef::string("IDITOREVPROD", 1).asHidden(),
            FieldDef::string("CDOPLIBPRORE", 12).asHidden(),
            FieldDef::fixed("NRSEQORCAEVE", 2).asHidden(),
            FieldDef::string("CDGRUPPRODREL", 10).asHidden(),
            FieldDef::string("NMSUBGRPROD", 40).asHidden(),
            FieldDef::string("NRORDRELORCA", 2).asHidden(),
            FieldDef::string("IDORCAPADRAO", 1).asHidden(),
            FieldDef::string("NRORDEMPRODSERV", 3).asHidden(),
            FieldDef::string("IDTIPOPRODOREV", 1).asHidden()};
}

void lineTotal(DataSet& ds) {
    const double v = ds.fieldByName("QTITEMORCEVE").asFloat() *
                         round2(ds.fieldByName("VRITEMORCEVE").asFloat()) -
                     ds.fieldByName("VRDESCITOREV").asFloat() +
                     ds.fieldByName("VRACREITOREV").asFloat();
    ds.fieldByName("ValorTotal").setAsFloat(round2(v));
}

// Fills with zeros on the left, so pad(5, 10) is "0000000005". A number longer than the width is
// kept whole, not cut.
QString pad(int n, int width) {
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

// One product line as the screen writes it (the fields the search and the
// line checks fill).
void appendLine(DataSet& ds, int i) {
    // Indexes 9, 17 and 19 to 23 get no value here, and 13 is left to the calculation handler. The
    // values depend on i alone, so every set filled this way holds the same data.
    ds.append();
    ds.field(0).setAsString(QStringLiteral("0001"));
    // Integer division groups the lines by thousands: i from 4000 to 4999 gives budget
    // "0000000005". The line number in the next field does not restart with each budget; it runs
    // on over the whole set.
    ds.field(1).setAsString(pad(1 + i / 1000, 10));
    ds.field(2).setAsString(pad(i + 1, 10));
    ds.field(3).setAsString(pad(i % 700, 10));
    ds.field(4).setAsString(QStringLiteral("01.%1").arg(pad(i % 700, 4)));
    ds.field(5).setAsString(QStringLiteral("Produto de festa %1").arg(i % 700));
    ds.field(6).setAsString(QStringLiteral("SUB%1").arg(i % 9));
    ds.field(7).setAsFloat(1 + i % 50);
    ds.field(8).setAsString(QStringLiteral("UN"));
    ds.field(10).setAsFloat(12.5 + i % 100);
    ds.field(11).setAsFloat(i % 7 == 0 ? 1.5 : 0);
    ds.field(12).setAsFloat(0);
    ds.field(14).setAsString(QStringLiteral("%1").arg(i % 5 + 1, 3, 10, QLatin1Char('0')));
    ds.field(15).setAsString(QString::number(i % 3 + 1));
    ds.field(16).setAsString(QStringLiteral("N"));
    ds.field(18).setAsString(QStringLiteral("00"));
    ds.field(24).setAsString(i % 10 == 0 ? QStringLiteral("S") : QStringLiteral("P"));
    ds.post();
}

void fillLines(DataSet& ds, int n) {
    // Attached before any row is added, so the set has the handler in place for every row it
    // posts.
    ds.onCalcFields = lineTotal;
    ds.createDataSet();
    for (int i = 0; i < n; ++i)
        appendLine(ds, i);
}

// The rate flag multiplies the count by the iterations and divides by the elapsed time; the invert
// flag turns that into time per record. An iteration of 20 ms over 10000 records shows as 2
// microseconds.
benchmark::Counter perRecord(double records) {
    return benchmark::Counter(records, benchmark::Counter::kIsIterationInvariantRate |
                                           benchmark::Counter::kInvert);
}

void BM_AppendAndPostLines(benchmark::State& state) {
    for (auto _ : state) {
        // The set is built anew in each iteration, so its construction and destruction are part of
        // the time, and no run starts with rows left by the one before.
        DataSet ds("cdsItemOrca", itemOrcaFields());
        fillLines(ds, kLines);
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.counters["per_record"] = perRecord(kLines);
}
BENCHMARK(BM_AppendAndPostLines)->Unit(benchmark::kMillisecond);

void BM_LocateFourKeys(benchmark::State& state) {
    DataSet ds("cdsItemOrca", itemOrcaFields());
    fillLines(ds, kLines);
    int i = 0;
    std::int64_t scanned = 0;
    for (auto _ : state) {
        // 7919 has no factor in common with 10000, so the targets jump about and do not repeat
        // within 10000 lookups: i = 1 gives 7919, i = 2 gives 5838.
        const int target = (i * 7919) % kLines; // spread over the whole set
        ++i;
        // The values must stand in the order of the field names and be built as appendLine builds
        // them. Target 5838 asks for budget "0000000006" and line "0000005839".
        const bool found = ds.locate("CDFILIAL;NRORCAEVENTO;NRITEMORCEVE;NRSEQORCAEVE",
                                     {QStringLiteral("0001"), pad(1 + target / 1000, 10),
                                      pad(target + 1, 10), QStringLiteral("00")});
        if (!found)
            state.SkipWithError("line not found");
        // Counts the rows that a search from the front passes up to and including the match, so
        // target 5838 adds 5839.
        scanned += target + 1;
    }
    state.counters["per_lookup"] = benchmark::Counter(
        1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The sum already covers all iterations, so this uses the plain rate flag; the
    // iteration-invariant one would multiply by the iterations a second time.
    state.counters["per_record_scanned"] = benchmark::Counter(
        static_cast<double>(scanned), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LocateFourKeys)->Unit(benchmark::kMicrosecond);

void BM_CopyIntoWorkCopyAndFilter(benchmark::State& state) {
    DataSet lines("cdsItemOrca", itemOrcaFields());
    fillLines(lines, kLines);
    // The work copy takes 23 of the 25 fields, without QTADICORCEVE and CDOPLIBPRORE, and in its
    // own order: the quantity is at index 4 here and at 7 in the source. Code that handles both
    // sets therefore has to go by name.
    QList<FieldDef> auxFields;
    for (const char* n :
         {"CDFILIAL",      "NRORCAEVENTO",    "NRITEMORCEVE",  "CDPRODUTO",    "QTITEMORCEVE",
          "VRITEMORCEVE",  "VRDESCITOREV",    "IDITOREVPROD",  "NROPCAITOREV", "CDGRTOTAPROD",
          "NMPRODUTO",     "NRSEQORCAEVE",    "CDARVPROD",     "SGUNIDADE",    "VRACREITOREV",
          "CDGRUPPRODREL", "CDSUBGRPRODREL",  "NMSUBGRPROD",   "NRORDRELORCA", "IDORCAPADRAO",
          "ValorTotal",    "NRORDEMPRODSERV", "IDTIPOPRODOREV"})
        auxFields.append(lines.fieldByName(n).def());
    int visible = 0;
    for (auto _ : state) {
        DataSet aux("cdsItemOrcaAux", auxFields);
        aux.onCalcFields = lineTotal;
        aux.createDataSet();
        aux.copyFrom(lines);
        aux.setFilter("CDFILIAL = " + DataSet::quoted("0001") + " AND NRORCAEVENTO = " +
                      DataSet::quoted(pad(5, 10)) + " AND NRSEQORCAEVE = " + DataSet::quoted("00"));
        aux.setFiltered(true);
        visible = aux.recordCount();
        benchmark::DoNotOptimize(visible);
    }
    // With the filter on, recordCount gives just the rows kept. The expected 1000 follows from the
    // thousand lines per budget in appendLine and must change with it.
    if (visible != 1000)
        state.SkipWithError("filter did not keep one budget");
    // Divided by all 10000 lines and not by the 1000 kept, since the whole set is copied before
    // the filter picks from it.
    state.counters["per_record"] = perRecord(kLines);
}
BENCHMARK(BM_CopyIntoWorkCopyAndFilter)->Unit(benchmark::kMillisecond);

// --- packets ---------------------------------------------------------------------

const DataPacket& linePacket() {
    // Built once, on the first call, and shared by both DataPacket benchmarks, so they work on
    // identical values. The callers fetch it before their timed loop, which keeps the filling out
    // of the measurement.
    static const DataPacket packet = [] {
        DataSet ds("cdsItemOrca", itemOrcaFields());
        fillLines(ds, kLines);
        return ds.data();
    }();
    return packet;
}

const ChangePacket& lineChanges() {
    static const ChangePacket packet = [] {
        DataSet ds("cdsItemOrca", itemOrcaFields());
        ds.onCalcFields = lineTotal;
        // Starts from the finished packet, so the edits, removals and additions below are made to
        // loaded rows and not to rows that are themselves new.
        ds.setData(linePacket());
        // A third of the lines changed, a third deleted, as many new ones.
        ds.first();
        // Counts the original rows, removed ones included. Of 10000 rows, 3334 are edited, 3333
        // removed and 3333 left alone.
        int i = 0;
        while (!ds.eof()) {
            if (i % 3 == 0) {
                ds.edit();
                ds.fieldByName("QTITEMORCEVE")
                    .setAsFloat(ds.fieldByName("QTITEMORCEVE").asFloat() + 1);
                ds.post();
                ds.next();
            } else if (i % 3 == 1) {
                // No next() follows, because the loop counts on the removal leaving the cursor on
                // the row after it. One more step would pass over a row and upset the pattern of
                // three.
                ds.remove();
            } else {
                ds.next();
            }
            ++i;
        }
        // The indexes go on from kLines, so the new lines get numbers from 10001 and budgets 11 to
        // 14 and cannot share a key with a loaded line.
        for (int k = 0; k < kLines / 3; ++k)
            appendLine(ds, kLines + k);
        return ds.delta();
    }();
    return packet;
}

QByteArray serialise(const QJsonObject& obj) {
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

void BM_DataPacket_Codec(benchmark::State& state) {
    const DataPacket& p = linePacket();
    for (auto _ : state) {
        // Written as the server writes its replies; read as the client reads them.
        const QByteArray bytes = dataPacketJson(p);
        // The decoder takes a parsed object, so the time of QJsonDocument::fromJson is inside the
        // codec's figure, just as it is inside the direct one.
        const DataPacket back = decodeDataPacket(QJsonDocument::fromJson(bytes).object());
        benchmark::DoNotOptimize(back.rows.size());
    }
    state.counters["per_row"] = perRecord(kLines);
}
// The repetitions are needed for the closing ratio: RatioReporter keeps nothing but medians, and
// the library computes those over repeated runs.
BENCHMARK(BM_DataPacket_Codec)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same values built into and read back from QJsonDocument by hand, with no
// checks: what the codec costs on top of the JSON library.
QJsonArray directRow(const Row& row, const QList<PacketField>& fields) {
    QJsonArray a;
    for (qsizetype c = 0; c < fields.size(); ++c) {
        const QVariant& v = row.at(c);
        // An invalid variant is written as null and not left out, so each value stays at its
        // column's position. directReadRow turns the null back into an invalid variant.
        if (!v.isValid()) {
            a.append(QJsonValue::Null);
            continue;
        }
        switch (fields.at(c).type) {
        case FieldType::Float:
            a.append(v.toDouble());
            break;
        case FieldType::DateTime:
            a.append(v.toDateTime().toString(Qt::ISODate));
            break;
        case FieldType::Blob:
            // Base64 text is plain ASCII, so going through Latin-1 here and on the way back loses
            // nothing.
            a.append(QString::fromLatin1(v.toByteArray().toBase64()));
            break;
        default:
            a.append(v.toString());
        }
    }
    return a;
}

// Types come from the field list and not from the JSON value, since dates and blobs both arrive as
// strings. The list must match the one the row was written with, column by column.
Row directReadRow(const QJsonArray& a, const QList<PacketField>& fields) {
    Row row;
    row.reserve(fields.size());
    for (qsizetype c = 0; c < fields.size(); ++c) {
        const QJsonValue v = a.at(c);
        if (v.isNull()) {
            row.append(QVariant());
            continue;
        }
        switch (fields.at(c).type) {
        case FieldType::Float:
            row.append(v.toDouble());
            break;
        case FieldType::DateTime:
            row.append(QDateTime::fromString(v.toString(), Qt::ISODate));
            break;
        case FieldType::Blob:
            row.append(QByteArray::fromBase64(v.toString().toLatin1()));
            break;
        default:
            row.append(v.toString());
        }
    }
    return row;
}

QJsonArray directFields(const QList<PacketField>& fields) {
    QJsonArray f;
    // The type travels as a name; directReadFields maps it back with fieldTypeFromName.
    for (const PacketField& pf : fields)
        f.append(
            QJsonObject{{"name", pf.name}, {"type", fieldTypeName(pf.type)}, {"size", pf.size}});
    return f;
}

QList<PacketField> directReadFields(const QJsonArray& a) {
    QList<PacketField> fields;
    for (const QJsonValue& v : a) {
        const QJsonObject o = v.toObject();
        fields.append(
            {o["name"].toString(), fieldTypeFromName(o["type"].toString()), o["size"].toInt()});
    }
    return fields;
}

void BM_DataPacket_QJsonDirect(benchmark::State& state) {
    const DataPacket& p = linePacket();
    for (auto _ : state) {
        QJsonArray rows;
        for (const Row& r : p.rows)
            rows.append(directRow(r, p.fields));
        const QByteArray bytes =
            serialise(QJsonObject{{"fields", directFields(p.fields)}, {"rows", rows}});
        const QJsonObject obj = QJsonDocument::fromJson(bytes).object();
        DataPacket back;
        // Has to come before the rows: directReadRow needs the decoded field types to choose each
        // conversion.
        back.fields = directReadFields(obj["fields"].toArray());
        for (const QJsonValue& r : obj["rows"].toArray())
            back.rows.append(directReadRow(r.toArray(), back.fields));
        benchmark::DoNotOptimize(back.rows.size());
    }
    state.counters["per_row"] = perRecord(kLines);
}
BENCHMARK(BM_DataPacket_QJsonDirect)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ChangePacket_Codec(benchmark::State& state) {
    const ChangePacket& p = lineChanges();
    for (auto _ : state) {
        // Written as the client writes SetConfirmar; read as the server reads it.
        const QByteArray bytes = changePacketJson(p);
        const ChangePacket back = decodeChangePacket(QJsonDocument::fromJson(bytes).object());
        benchmark::DoNotOptimize(back.changes.size());
    }
    // A plain count of the packet's changes, without rate flags, so it is not a time per change.
    state.counters["changes"] = static_cast<double>(p.changes.size());
}
BENCHMARK(BM_ChangePacket_Codec)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ChangePacket_QJsonDirect(benchmark::State& state) {
    const ChangePacket& p = lineChanges();
    // Indexed by the numeric value of Change::Op, so the order of these names has to follow that
    // of the enumeration.
    static const char* ops[] = {"insert", "update", "delete"};
    for (auto _ : state) {
        QJsonArray changes;
        for (const Change& c : p.changes) {
            QJsonObject o{{"op", ops[static_cast<int>(c.op)]}};
            // An insert carries only "new", a delete only "old" and an update both. The reading
            // side tests for the keys, so an absent row stays empty.
            if (c.op != Change::Op::Insert)
                o.insert("old", directRow(c.oldValues, p.fields));
            if (c.op != Change::Op::Delete)
                o.insert("new", directRow(c.newValues, p.fields));
            changes.append(o);
        }
        const QByteArray bytes =
            serialise(QJsonObject{{"fields", directFields(p.fields)}, {"changes", changes}});
        const QJsonObject obj = QJsonDocument::fromJson(bytes).object();
        ChangePacket back;
        back.fields = directReadFields(obj["fields"].toArray());
        for (const QJsonValue& v : obj["changes"].toArray()) {
            const QJsonObject co = v.toObject();
            Change c;
            const QString op = co["op"].toString();
            // The last branch takes any text that is neither "insert" nor "update"; with the names
            // written above that is "delete".
            c.op = op == "insert" ? Change::Op::Insert
                                  : (op == "update" ? Change::Op::Update : Change::Op::Delete);
            if (co.contains("old"))
                c.oldValues = directReadRow(co["old"].toArray(), back.fields);
            if (co.contains("new"))
                c.newValues = directReadRow(co["new"].toArray(), back.fields);
            back.changes.append(std::move(c));
        }
        benchmark::DoNotOptimize(back.changes.size());
    }
    state.counters["changes"] = static_cast<double>(p.changes.size());
}
BENCHMARK(BM_ChangePacket_QJsonDirect)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Keeps each run's time so the codec/direct ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Keyed by the bare function name, which main puts together again to look up each pair. The
    // times are in the unit of the benchmark; both halves of a pair use milliseconds, so the ratio
    // has no unit.
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Medians of repetitions: the machine may be shared with other work.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        // The base class still prints the normal table; without this call the run would show
        // nothing but the ratios.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names are assembled as text, so renaming one of the four packet benchmarks silently
    // drops its ratio line unless this changes too.
    for (const char* kind : {"DataPacket", "ChangePacket"}) {
        const std::string codec = std::string("BM_") + kind + "_Codec";
        const std::string direct = std::string("BM_") + kind + "_QJsonDirect";
        // A filter on the command line can leave out one half of a pair. The test also keeps
        // operator[] below from adding a zero entry and dividing by it.
        if (reporter.times.count(codec) && reporter.times.count(direct)) {
            // Below 1 the codec is faster than the direct way: medians of 30 ms and 40 ms give
            // 0.75, which is reported as "atingida".
            const double ratio = reporter.times[codec] / reporter.times[direct];
            std::printf("%s encode+decode: codec / QJsonDocument direct = %.2fx (medians; meta <= "
                        "1.00: %s)\n",
                        kind, ratio, ratio <= 1.0 ? "atingida" : "NÃO atingida");
        }
    }
    benchmark::Shutdown();
    return 0;
}
