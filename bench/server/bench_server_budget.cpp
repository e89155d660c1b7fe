// The two heaviest calls of a large budget, each next to its database floor:
//   GetItemProd of a budget with 1,000 product lines (goal: at most 2x the floor)
//   SetConfirmar of a new budget with 1,000 lines       (goal: at most 2x the floor)
// The floor is the statements of one row at a time the server once ran for the
// call, run directly through QtSql in this process on the same database,
// prepared once and every value of every row read. The server is the real
// eventos-server on a loopback port, called over one keep-alive connection as
// the screen calls it; on PostgreSQL it runs against a throw-away cluster
// started for this run.
//
// PostgreSQL on another host: a relay between the server and the cluster
// delays each direction by 0.25 ms (a round trip of 0.5 ms) and counts the
// round trips. Goals: SetConfirmar at 0.5 ms within 1.5x its time at 0 ms;
// at 0 ms at most a quarter of the time of the applier of one statement per row (the
// server's own methods run in this process, without HTTP, so the per-row side
// is if anything favoured). GetItemProd at 0.5 ms is shown next to its 0 ms.
//
// Growth: SetConfirmar of new budgets of 100, 1,000 and 10,000 lines on both
// back ends; the cost per line at 10,000 within 1.1x of that at 1,000. Each
// budget is taken away again outside the time measured. Shown beside it, at
// 1,000 and 10,000 lines: the floor's own growth (one statement per row, what
// the database adds per line in a larger transaction) and the applier's in
// this process (no HTTP, no worker threads).
//
// Compressed replies: GetItemProd of the large budget with and without
// Accept-Encoding: gzip, on loopback and through a relay between the client
// and the server that plays a link between branches (10 Mbit/s, 10 ms round
// trip), with the bytes that travel per call.
#include "bench/server/bench_relay.h"
#include "bench/server/bench_server_support.h"
#include "bench/support/ratio_goals.h"
#include "server/methods/budget_sql.h"
#include "server/methods/changes.h"
#include "server/rpc/jsonrpc.h"
#include "server/rpc/registry.h"

#include "platform/dataset/packet.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

using namespace eventos::serverbench;
using eventos::bench::RatioGoals;
namespace statements = eventos::server::statements;
using eventos::dataset::Change;
using eventos::dataset::ChangePacket;
using eventos::dataset::DataPacket;
using eventos::dataset::FieldType;
using eventos::dataset::PacketField;
using eventos::dataset::Row;

namespace {

constexpr int kLines = 1000;
// SetConfirmar of new budgets of these many lines: the cost per line should not grow.
constexpr int kGrowthLines[] = {100, 1000, 10000};
// Half the round trip between the application server and PostgreSQL.
constexpr int kOneWayMicros = 250;
// A link between branches, from the desk to the application server.
constexpr int kSlowLinkOneWayMicros = 5000;
constexpr std::int64_t kSlowLinkBytesPerSecond = 10'000'000 / 8;
const QString kBranch = QStringLiteral("0001");
// Ten characters, like a budget number, and found nowhere else in a request.
const QByteArray kNumberMark = "NNNNNNNNNN";

// The stored columns of SetConfirmar's header and line packets, in the order of
// the server's table descriptions (server/methods/changes.cpp); the server
// inserts those the packet carries.
const QStringList kHeaderColumns = {"CDFILIAL",     "NRORCAEVENTO", "NRSEQORCAEVE", "CDTIPOEVENTO",
                                    "CDTPSERVEVEN", "QTCONVORCEVE", "CDPRECOBASE",  "CDPREBAMOBRA",
                                    "CDTPRECEOREV", "VRSALAORCEVE", "VRDESCORCEVE", "IDTPORCAEVEN",
                                    "CDVENDEDOR",   "CDOPEINCOREV", "DTINCLORCEVE", "CDALTEORCEVE",
                                    "IDORCAPADRAO", "CDOPEJUSTORC", "QTHREVENTO",   "DSTITUORCEVE"};
const QStringList kItemColumns = {
    "CDFILIAL",       "NRORCAEVENTO", "NRSEQORCAEVE", "NRITEMORCEVE",    "CDPRODUTO",
    "QTITEMORCEVE",   "QTADICORCEVE", "VRITEMORCEVE", "VRDESCITOREV",    "VRACREITOREV",
    "CDGRTOTAPROD",   "NROPCAITOREV", "IDITOREVPROD", "CDOPLIBPRORE",    "CDGRUPPRODREL",
    "CDSUBGRPRODREL", "NRORDRELORCA", "IDORCAPADRAO", "NRORDEMPRODSERV", "IDTIPOPRODOREV",
    "CDFORNECED",     "DTLIBPRODORE", "VRPGFORNOREV", "DTPGFORNOREV"};

struct Product {
    QString code, tree, name, unit, type, totGroup, group, subGroup;
};

QVariant orNull(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

Row rowOf(const DataPacket& layout, const std::map<QString, QVariant>& values) {
    Row r(layout.fields.size());
    for (const auto& [name, v] : values) {
        const int i = layout.indexOf(name);
        if (i < 0)
            throw std::runtime_error("campo ausente do leiaute: " + name.toStdString());
        r[i] = v;
    }
    return r;
}

// One back end: its database, its server and the packets of a large budget.
struct Scenario {
    Backend backend;
    std::unique_ptr<BenchDatabase> db;
    std::unique_ptr<BenchServer> server;
    // PostgreSQL: the cluster behind the relay, and a server that reaches it so.
    std::unique_ptr<DelayRelay> slowDb;
    std::unique_ptr<BenchServer> slowServer;
    // The desk far from the server.
    std::unique_ptr<DelayRelay> slowLink;
    DataPacket headerLayout, itemLayout; // fields only
    QList<Product> products;
    QString bigBudget;
    QByteArray itemProdRequest;
    QByteArray confirmTemplate;                // NRORCAEVENTO is kNumberMark
    std::map<int, QByteArray> growthTemplates; // the same by line count
    qlonglong nextServerNumber = 8000000000LL;
    qlonglong nextFloorNumber = 7000000000LL;
    QString error;

    Row header(const QString& number) const {
        return rowOf(headerLayout, {{"CDFILIAL", kBranch},
                                    {"NRORCAEVENTO", number},
                                    {"NRSEQORCAEVE", "00"},
                                    {"CDTIPOEVENTO", "002"},
                                    {"CDTPSERVEVEN", "002"},
                                    {"QTCONVORCEVE", 250.0},
                                    {"CDPRECOBASE", "01"},
                                    {"CDPREBAMOBRA", "01"},
                                    {"CDTPRECEOREV", "01"},
                                    {"VRSALAORCEVE", 0.0},
                                    {"VRDESCORCEVE", 0.0},
                                    {"IDTPORCAEVEN", "O"},
                                    {"IDORCAPADRAO", "S"},
                                    {"CDOPEINCOREV", "MARIA"},
                                    {"DTINCLORCEVE", QDateTime(QDate(2026, 12, 18), QTime(14, 5))},
                                    {"QTHREVENTO", 5.0},
                                    {"DSTITUORCEVE", "Casamento de 250 convidados"}});
    }

    // The lines as the screen sends them: stored fields and the product's
    // display fields, a mix of options, totalisation groups, discounts and
    // surcharges.
    QList<Row> lines(const QString& number, int count = kLines) const {
        QList<Row> rows;
        rows.reserve(count);
        for (int i = 0; i < count; ++i) {
            const Product& p = products.at(i % products.size());
            const QString option = i % 3 == 0 ? QString() : QString::number(1 + i % 2);
            rows.append(rowOf(itemLayout, {{"CDFILIAL", kBranch},
                                           {"NRORCAEVENTO", number},
                                           {"NRITEMORCEVE", QString::number(i + 1).rightJustified(
                                                                10, QLatin1Char('0'))},
                                           {"CDPRODUTO", p.code},
                                           {"CDARVPROD", p.tree},
                                           {"NMPRODUTO", p.name},
                                           {"CDSUBGRPRODREL", orNull(p.subGroup)},
                                           {"QTITEMORCEVE", double(1 + i % 37)},
                                           {"SGUNIDADE", p.unit},
                                           {"QTADICORCEVE", 0.0},
                                           {"VRITEMORCEVE", 3.5 + (i % 97) * 1.37},
                                           {"VRDESCITOREV", i % 10 == 0 ? 1.25 : 0.0},
                                           {"VRACREITOREV", i % 15 == 0 ? 2.5 : 0.0},
                                           {"CDGRTOTAPROD", orNull(p.totGroup)},
                                           {"NROPCAITOREV", orNull(option)},
                                           {"IDITOREVPROD", "N"},
                                           {"NRSEQORCAEVE", "00"},
                                           {"CDGRUPPRODREL", orNull(p.group)},
                                           {"IDORCAPADRAO", "S"},
                                           {"IDTIPOPRODOREV", p.type}}));
        }
        return rows;
    }

    QByteArray confirmRequest(const QString& number, int count = kLines) const {
        ChangePacket h;
        h.fields = headerLayout.fields;
        h.changes.append({Change::Op::Insert, {}, header(number)});
        ChangePacket l;
        l.fields = itemLayout.fields;
        for (Row& r : lines(number, count))
            l.changes.append({Change::Op::Insert, {}, std::move(r)});
        return RpcConnection::request("SetConfirmar", {eventos::dataset::encodeChangePacket(h),
                                                       eventos::dataset::encodeChangePacket(l),
                                                       QJsonValue(), QJsonValue(), QJsonValue()});
    }
};

std::unique_ptr<Scenario> scenarios[2];

Scenario& scenario(Backend b) {
    return *scenarios[b == Backend::Postgres ? 1 : 0];
}

void setUp(Scenario& s) {
    s.db = std::make_unique<BenchDatabase>(s.backend, QStringLiteral("budget"));
    s.server = std::make_unique<BenchServer>(*s.db);
    RpcConnection rpc(s.server->port());
    s.headerLayout.fields =
        eventos::dataset::decodeDataPacket(
            rpc.result("GetOrcamento", {kBranch, "", "T", "", "T", "", "", "T"}).toArray().at(0))
            .fields;
    s.itemLayout.fields =
        eventos::dataset::decodeDataPacket(
            rpc.result("GetItemProd", {kBranch, "0000000001", "00"}).toArray().at(0))
            .fields;
    {
        const QString conn = QStringLiteral("bench-setup-%1").arg(backendName(s.backend));
        QSqlDatabase db = s.db->openConnection(conn);
        QSqlQuery q(db);
        if (!q.exec("SELECT CDPRODUTO, CDARVPROD, NMPRODUTO, SGUNIDADE, IDTIPOPRODOREV, "
                    "CDGRTOTAPROD, CDGRUPPROD, CDSUBGRPROD FROM PRODUTO "
                    "WHERE IDTIPOPRODOREV IN ('P', 'S') ORDER BY CDPRODUTO"))
            throw std::runtime_error(q.lastError().text().toStdString());
        while (q.next()) {
            auto text = [&](int i) { return q.value(i).toString(); };
            s.products.append({text(0), text(1), text(2), text(3), text(4), text(5),
                               q.value(7).isNull() ? QString() : QStringLiteral("1"), text(7)});
        }
        q.finish();
        db.close();
        db = QSqlDatabase();
        BenchDatabase::closeConnection(conn);
    }
    if (s.products.isEmpty())
        throw std::runtime_error("a demonstração não tem produtos");

    // The large budget, stored as the screen stores a new one.
    s.bigBudget = rpc.result("GetPrxOrcamento", {kBranch}).toString();
    rpc.post(s.confirmRequest(s.bigBudget));
    s.itemProdRequest = RpcConnection::request("GetItemProd", {kBranch, s.bigBudget, "00"});
    const QJsonValue reply =
        QJsonDocument::fromJson(QByteArray::fromStdString(rpc.post(s.itemProdRequest)))
            .object()
            .value("result");
    const DataPacket stored = eventos::dataset::decodeDataPacket(reply.toArray().at(0));
    if (stored.rows.size() != kLines)
        throw std::runtime_error("o orçamento grande não tem 1.000 linhas");
    s.confirmTemplate = s.confirmRequest(QString::fromLatin1(kNumberMark));
    for (int n : kGrowthLines)
        s.growthTemplates[n] = s.confirmRequest(QString::fromLatin1(kNumberMark), n);
    std::fprintf(stderr, "%s: GetItemProd responde %.0f KiB; SetConfirmar envia %.0f KiB\n",
                 backendName(s.backend), double(rpc.post(s.itemProdRequest).size()) / 1024.0,
                 double(s.confirmTemplate.size()) / 1024.0);
    s.slowLink = std::make_unique<DelayRelay>(s.server->port(), kSlowLinkOneWayMicros,
                                              kSlowLinkBytesPerSecond);
    if (s.backend == Backend::Postgres) {
        s.slowDb = std::make_unique<DelayRelay>(pgClusterPort(), kOneWayMicros);
        s.slowServer = std::make_unique<BenchServer>(s.db->urlViaPort(s.slowDb->port()));
    }
}

// Round trips to the database per call, by benchmark, for the summary.
std::map<std::string, double> roundTripsPerCall;

void countRoundTrips(benchmark::State& state, const DelayRelay& relay, const std::string& what) {
    const double perCall =
        state.iterations() ? double(relay.roundTrips()) / double(state.iterations()) : 0;
    state.counters["db_round_trips"] = perCall;
    roundTripsPerCall[what] = perCall;
}

bool ready(benchmark::State& state, const Scenario& s) {
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toUtf8().constData());
        return false;
    }
    return true;
}

// --- GetItemProd -----------------------------------------------------------------

void itemProdFloor(benchmark::State& state, Backend b) {
    Scenario& s = scenario(b);
    if (!ready(state, s))
        return;
    const QString conn = QStringLiteral("bench-floor-itemprod");
    {
        QSqlDatabase db = s.db->openConnection(conn);
        QSqlQuery items = prepare(db, statements::kItemLines);
        QSqlQuery labour = prepare(db, statements::kLabourLines);
        QSqlQuery halls = prepare(db, statements::kHallLines);
        const QVariantList key{kBranch, s.bigBudget, QStringLiteral("00")};
        int rows = 0;
        for (auto _ : state) {
            rows = runQuery(items, key);
            runQuery(labour, key);
            runQuery(halls, key);
        }
        if (rows != kLines)
            state.SkipWithError("o piso não leu as 1.000 linhas");
        state.SetItemsProcessed(state.iterations());
    }
    BenchDatabase::closeConnection(conn);
}

// Bytes that travel per call (both directions, headers included), by benchmark.
std::map<std::string, double> bytesPerCall;

void itemProdOn(benchmark::State& state, Scenario& s, int port, DelayRelay* relay,
                bool gzip = false, const char* link = nullptr) {
    RpcConnection rpc(port, gzip);
    try {
        rpc.post(s.itemProdRequest); // the server's connection to the database opens
        if (relay)
            relay->resetCounts();
        for (auto _ : state)
            benchmark::DoNotOptimize(rpc.post(s.itemProdRequest).size());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (relay && link) {
        const double perCall =
            state.iterations() ? double(relay->bytes()) / double(state.iterations()) : 0;
        state.counters["bytes_per_call"] = perCall;
        bytesPerCall[std::string("GetItemProd ") + (gzip ? "com gzip" : "sem compressão") + ", " +
                     link + ", " + backendName(s.backend)] = perCall;
    } else if (relay) {
        countRoundTrips(state, *relay, "GetItemProd, servidor");
    }
    state.SetItemsProcessed(state.iterations());
}

void itemProdServer(benchmark::State& state, Backend b) {
    Scenario& s = scenario(b);
    if (ready(state, s))
        itemProdOn(state, s, s.server->port(), nullptr);
}

void itemProdGzip(benchmark::State& state, Backend b) {
    Scenario& s = scenario(b);
    if (ready(state, s))
        itemProdOn(state, s, s.server->port(), nullptr, /*gzip=*/true);
}

void itemProdFar(benchmark::State& state, Backend b) {
    Scenario& s = scenario(b);
    if (ready(state, s))
        itemProdOn(state, s, s.slowLink->port(), s.slowLink.get(), false, "10 Mbit/s e 10 ms");
}

void itemProdFarGzip(benchmark::State& state, Backend b) {
    Scenario& s = scenario(b);
    if (ready(state, s))
        itemProdOn(state, s, s.slowLink->port(), s.slowLink.get(), true, "10 Mbit/s e 10 ms");
}

void itemProdSlow(benchmark::State& state, Backend b) {
    Scenario& s = scenario(b);
    if (ready(state, s))
        itemProdOn(state, s, s.slowServer->port(), s.slowDb.get());
}

// --- SetConfirmar --------------------------------------------------------------------

// A stored value as the server binds it: the column's form, an empty fixed
// text as null, a date and time as its ISO text.
QVariant bindValue(const QVariant& raw, const PacketField& field) {
    const QVariant v = eventos::dataset::coerceValue(raw, field);
    if (v.isNull())
        return v;
    if (field.type == FieldType::Fixed && v.toString().trimmed().isEmpty())
        return QVariant();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return v;
}

struct Insert {
    QString sql;
    QList<int> fieldIndex; // packet field of each bound column
};

Insert insertFor(const QString& table, const QStringList& columns, const DataPacket& layout) {
    Insert ins;
    QStringList names, marks;
    for (const QString& c : columns) {
        const int i = layout.indexOf(c);
        if (i < 0)
            continue;
        names << c;
        marks << QStringLiteral("?");
        ins.fieldIndex << i;
    }
    ins.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    return ins;
}

void bindRow(QSqlQuery& q, const Insert& ins, const DataPacket& layout, const Row& row) {
    q.finish();
    for (int c = 0; c < ins.fieldIndex.size(); ++c) {
        const int f = ins.fieldIndex[c];
        q.bindValue(c, bindValue(row.at(f), layout.fields.at(f)));
    }
}

// The floor's statements for one new budget, prepared once on their own
// connection: header, the header looked up once, then each line, in one
// transaction.
class ConfirmFloor {
  public:
    ConfirmFloor(Scenario& s, const QString& connection)
        : s_(s), connection_(connection), db_(s.db->openConnection(connection)),
          headerInsert_(insertFor("ORCAEVENTO", kHeaderColumns, s.headerLayout)),
          itemInsert_(insertFor("ITEMORCAEVENTO", kItemColumns, s.itemLayout)),
          header_(prepare(db_, headerInsert_.sql)), item_(prepare(db_, itemInsert_.sql)),
          headerExists_(prepare(db_, QStringLiteral("SELECT 1 FROM ORCAEVENTO WHERE CDFILIAL = ? "
                                                    "AND NRORCAEVENTO = ? AND NRSEQORCAEVE = ?"))),
          control_(db_), begin_(s.backend == Backend::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                              : QStringLiteral("BEGIN")) {}
    ~ConfirmFloor() {
        for (QSqlQuery* q : {&header_, &item_, &headerExists_, &control_})
            *q = QSqlQuery();
        db_ = QSqlDatabase();
        BenchDatabase::closeConnection(connection_);
    }
    QSqlDatabase& db() { return db_; }

    void store(const QString& number, const Row& h, const QList<Row>& lines) {
        try {
            if (!control_.exec(begin_))
                throw std::runtime_error(control_.lastError().text().toStdString());
            bindRow(header_, headerInsert_, s_.headerLayout, h);
            execOrThrow(header_, QStringLiteral("INSERT ORCAEVENTO"));
            // The server looks the header up once per budget before its lines.
            runQuery(headerExists_, {kBranch, number, QStringLiteral("00")});
            for (const Row& r : lines) {
                bindRow(item_, itemInsert_, s_.itemLayout, r);
                execOrThrow(item_, QStringLiteral("INSERT ITEMORCAEVENTO"));
            }
            header_.finish();
            item_.finish();
            if (!control_.exec(QStringLiteral("COMMIT")))
                throw std::runtime_error(control_.lastError().text().toStdString());
        } catch (...) {
            control_.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }

  private:
    Scenario& s_;
    QString connection_;
    QSqlDatabase db_;
    Insert headerInsert_, itemInsert_;
    QSqlQuery header_, item_, headerExists_, control_;
    QString begin_;
};

void confirmFloor(benchmark::State& state, Backend b) {
    Scenario& s = scenario(b);
    if (!ready(state, s))
        return;
    try {
        ConfirmFloor floor(s, QStringLiteral("bench-floor-confirm"));
        for (auto _ : state) {
            state.PauseTiming();
            const QString number = QString::number(++s.nextFloorNumber);
            const Row h = s.header(number);
            const QList<Row> lines = s.lines(number);
            state.ResumeTiming();
            floor.store(number, h, lines);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations());
}

// Takes a stored budget away again, outside the time measured, so that every
// call of the growth benchmarks meets a database of the same size whatever
// the line count.
class BudgetDrop {
  public:
    explicit BudgetDrop(const QSqlDatabase& db)
        : lines_(prepare(db, QStringLiteral("DELETE FROM ITEMORCAEVENTO WHERE CDFILIAL = ? AND "
                                            "NRORCAEVENTO = ?"))),
          header_(prepare(db, QStringLiteral("DELETE FROM ORCAEVENTO WHERE CDFILIAL = ? AND "
                                             "NRORCAEVENTO = ?"))) {}
    void operator()(const QString& number) {
        for (QSqlQuery* q : {&lines_, &header_}) {
            q->bindValue(0, kBranch);
            q->bindValue(1, number);
            execOrThrow(*q, QStringLiteral("remoção do orçamento medido"));
        }
    }

  private:
    QSqlQuery lines_, header_;
};

double msSince(std::chrono::steady_clock::time_point started) {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count()) /
           1e6;
}

void recordGrowth(benchmark::State& state, const std::string& figure, int lines, double totalMs) {
    const double ms = state.iterations() ? totalMs / double(state.iterations()) : 0;
    state.counters["ms_per_call"] = ms;
    state.counters["us_per_line"] = ms * 1000 / lines;
    RatioGoals::instance().record(figure, ms);
}

// The floor's growth: the same new budgets of `lines` lines, one statement per
// row through QtSql, each taken away again like the server's. What the
// database itself adds per line at 10,000 lines shows here.
void confirmFloorGrowth(benchmark::State& state, Backend b, int lines) {
    Scenario& s = scenario(b);
    if (!ready(state, s))
        return;
    double totalMs = 0;
    try {
        ConfirmFloor floor(s, QStringLiteral("bench-floor-growth-%1").arg(backendName(b)));
        BudgetDrop drop(floor.db());
        for (auto _ : state) {
            state.PauseTiming();
            const QString number = QString::number(++s.nextFloorNumber);
            const Row h = s.header(number);
            const QList<Row> rows = s.lines(number, lines);
            state.ResumeTiming();
            const auto started = std::chrono::steady_clock::now();
            floor.store(number, h, rows);
            totalMs += msSince(started);
            state.PauseTiming();
            drop(number);
            state.ResumeTiming();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    recordGrowth(state, std::string("floor/") + backendName(b) + "/" + std::to_string(lines), lines,
                 totalMs);
}

QByteArray confirmBody(Scenario& s) {
    QByteArray body = s.confirmTemplate;
    body.replace(kNumberMark, QString::number(++s.nextServerNumber).toLatin1());
    return body;
}

void confirmOn(benchmark::State& state, Scenario& s, BenchServer& server, DelayRelay* relay) {
    RpcConnection rpc(server.port());
    try {
        rpc.post(confirmBody(s)); // the server's connection to the database opens
        if (relay)
            relay->resetCounts();
        for (auto _ : state) {
            state.PauseTiming();
            const QByteArray body = confirmBody(s);
            state.ResumeTiming();
            rpc.post(body);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (relay)
        countRoundTrips(state, *relay, "SetConfirmar (novo, 1.000 linhas), servidor");
    state.SetItemsProcessed(state.iterations());
}

void confirmServer(benchmark::State& state, Backend b) {
    Scenario& s = scenario(b);
    if (ready(state, s))
        confirmOn(state, s, *s.server, nullptr);
}

void confirmSlow(benchmark::State& state, Backend b) {
    Scenario& s = scenario(b);
    if (ready(state, s))
        confirmOn(state, s, *s.slowServer, s.slowDb.get());
}

// --- The server's methods in this process ------------------------------------------

namespace srv = eventos::server;

const srv::MethodRegistry& batchMethods() {
    static const srv::MethodRegistry r = [] {
        srv::MethodRegistry m;
        srv::registerAllMethods(m);
        return m;
    }();
    return r;
}

// The same methods with SetConfirmar applying one statement per row.
const srv::MethodRegistry& rowByRowMethods() {
    static const srv::MethodRegistry r = [] {
        srv::MethodRegistry m;
        srv::registerAllMethods(m);
        const srv::Method* confirm = m.find(QStringLiteral("SetConfirmar"));
        m.add(confirm->name, confirm->params, confirm->access,
              [](srv::CallContext& ctx, const srv::Args& a) {
                  const srv::TableDef* tables[] = {&srv::headerTable(), &srv::itemTable(),
                                                   &srv::labourTable(), &srv::observationTable(),
                                                   &srv::hallTable()};
                  for (int i = 0; i < 5; ++i)
                      if (const auto& p = a.packet(i))
                          srv::applyChangesRowByRow(ctx.db, *tables[i], *p);
                  return QJsonValue();
              });
        return m;
    }();
    return r;
}

// SetConfirmar through the JSON-RPC layer of this process (no HTTP), on
// PostgreSQL directly or through the relay.
void confirmInProcess(benchmark::State& state, bool rowByRow, bool viaRelay,
                      Backend backend = Backend::Postgres) {
    Scenario& s = scenario(backend);
    if (!ready(state, s))
        return;
    QString error;
    const srv::DatabaseConfig config = srv::DatabaseConfig::parse(
        viaRelay ? s.db->urlViaPort(s.slowDb->port()) : s.db->url(), &error);
    const srv::RpcService service(rowByRow ? rowByRowMethods() : batchMethods(), config);
    srv::Db::closeForThread(); // a thread keeps one connection, to whichever database
    auto call = [&] {
        const srv::RpcReply reply = service.handle(confirmBody(s));
        if (!reply.body.contains("\"result\""))
            throw std::runtime_error(reply.body.left(300).toStdString());
    };
    try {
        call();
        if (viaRelay)
            s.slowDb->resetCounts();
        for (auto _ : state) {
            state.PauseTiming();
            const QByteArray body = confirmBody(s);
            state.ResumeTiming();
            const srv::RpcReply reply = service.handle(body);
            if (!reply.body.contains("\"result\""))
                throw std::runtime_error(reply.body.left(300).toStdString());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    if (viaRelay)
        countRoundTrips(state, *s.slowDb,
                        rowByRow ? "SetConfirmar (novo, 1.000 linhas), uma instrução por linha"
                                 : "SetConfirmar (novo, 1.000 linhas), no processo");
    srv::Db::closeForThread();
    state.SetItemsProcessed(state.iterations());
}

// A new budget of `lines` lines; its time per call goes to the growth goal.
// In this process (the server's methods on this one thread, without HTTP) it
// shows what the applier itself adds per line.
void confirmGrowth(benchmark::State& state, Backend b, int lines, bool inProcess = false) {
    Scenario& s = scenario(b);
    if (!ready(state, s))
        return;
    QString number;
    auto body = [&] {
        QByteArray out = s.growthTemplates.at(lines);
        number = QString::number(++s.nextServerNumber);
        out.replace(kNumberMark, number.toLatin1());
        return out;
    };
    std::unique_ptr<RpcConnection> rpc;
    std::unique_ptr<srv::RpcService> service;
    if (inProcess) {
        QString error;
        service = std::make_unique<srv::RpcService>(
            batchMethods(), srv::DatabaseConfig::parse(s.db->url(), &error));
        srv::Db::closeForThread(); // a thread keeps one connection, to whichever database
    } else {
        rpc = std::make_unique<RpcConnection>(s.server->port());
    }
    auto post = [&](const QByteArray& request) {
        if (rpc) {
            rpc->post(request);
            return;
        }
        const srv::RpcReply reply = service->handle(request);
        if (!reply.body.contains("\"result\""))
            throw std::runtime_error(reply.body.left(300).toStdString());
    };
    const QString conn = QStringLiteral("bench-growth-%1").arg(backendName(b));
    double totalMs = 0;
    try {
        QSqlDatabase db = s.db->openConnection(conn);
        BudgetDrop drop(db);
        post(body());
        drop(number);
        for (auto _ : state) {
            state.PauseTiming();
            const QByteArray request = body();
            state.ResumeTiming();
            const auto started = std::chrono::steady_clock::now();
            post(request);
            totalMs += msSince(started);
            state.PauseTiming();
            drop(number);
            state.ResumeTiming();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    BenchDatabase::closeConnection(conn);
    if (inProcess)
        srv::Db::closeForThread();
    recordGrowth(state,
                 std::string(inProcess ? "in_process/" : "confirm/") + backendName(b) + "/" +
                     std::to_string(lines),
                 lines, totalMs);
}

void registerAll(FloorRatioReporter& reporter) {
    using Fn = void (*)(benchmark::State&, Backend);
    struct {
        const char* name;
        Fn floor, server;
    } pairs[] = {{"GetItemProd_1000_lines", itemProdFloor, itemProdServer},
                 {"SetConfirmar_1000_lines", confirmFloor, confirmServer}};
    for (const auto& p : pairs)
        for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
            const std::string base = std::string(p.name) + "/" + backendName(b);
            reporter.setGoal(base, 2.0);
            for (auto* bm : registerPair(base, /*rounds=*/7, p.floor, p.server, b))
                bm->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
        }

    // gzip against plain JSON, the "floor" of each pair: on loopback it only
    // costs, on a slow link it saves most of the time.
    for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
        for (auto* bm :
             registerPair(std::string("GetItemProd_1000_lines_gzip_loopback/") + backendName(b),
                          /*rounds=*/3, itemProdServer, itemProdGzip, b))
            bm->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
    }
    const std::string far = "GetItemProd_1000_lines_gzip_10Mbit_10ms/sqlite";
    reporter.setGoal(far, 0.5);
    for (auto* bm : registerPair(far, /*rounds=*/3, itemProdFar, itemProdFarGzip, Backend::Sqlite))
        bm->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);

    // PostgreSQL 0.5 ms away: the "floor" of each pair is the figure it is held against.
    const Backend pg = Backend::Postgres;
    struct {
        const char* name;
        Fn floor, server;
        double goal;
    } latency[] = {
        {"GetItemProd_1000_lines_rtt_0.5ms_vs_0ms", itemProdServer, itemProdSlow, 1.5},
        {"SetConfirmar_1000_lines_rtt_0.5ms_vs_0ms", confirmServer, confirmSlow, 1.5},
    };
    for (const auto& p : latency) {
        const std::string base = std::string(p.name) + "/" + backendName(pg);
        reporter.setGoal(base, p.goal);
        for (auto* bm : registerPair(base, /*rounds=*/5, p.floor, p.server, pg))
            bm->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
    }
    const std::string vsRowByRow = "SetConfirmar_1000_lines_vs_row_by_row/postgresql";
    reporter.setGoal(vsRowByRow, 0.25);
    for (auto* bm : registerPair(
             vsRowByRow, /*rounds=*/5,
             [](benchmark::State& st) { confirmInProcess(st, /*rowByRow=*/true, false); },
             [](benchmark::State& st) { confirmServer(st, Backend::Postgres); }))
        bm->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
    // Growth: new budgets of 100, 1,000 and 10,000 lines, in rounds; beside
    // the server's, the floor's own at 1,000 and 10,000 lines.
    for (int round = 0; round < 3; ++round)
        for (Backend b : {Backend::Sqlite, Backend::Postgres})
            for (int lines : kGrowthLines) {
                const std::string size = std::string(backendName(b)) + "/" + std::to_string(lines);
                const double minTime = lines >= 10000 ? 1.0 : 0.3;
                benchmark::RegisterBenchmark(
                    ("SetConfirmar_growth/" + size).c_str(),
                    [b, lines](benchmark::State& st) { confirmGrowth(st, b, lines); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(minTime);
                if (lines < 1000)
                    continue;
                benchmark::RegisterBenchmark(
                    ("SetConfirmar_growth_in_process/" + size).c_str(),
                    [b, lines](benchmark::State& st) { confirmGrowth(st, b, lines, true); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(minTime);
                benchmark::RegisterBenchmark(
                    ("SetConfirmar_growth_floor/" + size).c_str(),
                    [b, lines](benchmark::State& st) { confirmFloorGrowth(st, b, lines); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(minTime);
            }
    for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
        const struct {
            const char* figure;
            const char* what;
        } growth[] = {{"confirm", "SetConfirmar"},
                      {"in_process", "in this process"},
                      {"floor", "floor (one statement per row)"}};
        for (const auto& g : growth) {
            const std::string base = std::string(g.figure) + "/" + backendName(b) + "/";
            const std::string what = std::string(g.what) + " per line, 10,000 vs 1,000 lines, " +
                                     backendName(b);
            if (g.figure == std::string("confirm"))
                RatioGoals::instance().goal(what, base + "10000", 10000, base + "1000", 1000, 1.1);
            else
                RatioGoals::instance().show(what, base + "10000", 10000, base + "1000", 1000);
        }
    }
    // Both appliers in this process: on SQLite, and on PostgreSQL at 0 and at
    // 0.5 ms with their round trips.
    for (const bool rowByRow : {false, true})
        benchmark::RegisterBenchmark((std::string("SetConfirmar_1000_lines_in_process/sqlite/") +
                                      (rowByRow ? "row_by_row" : "batch"))
                                         .c_str(),
                                     [rowByRow](benchmark::State& st) {
                                         confirmInProcess(st, rowByRow, false, Backend::Sqlite);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.3);
    for (const bool rowByRow : {false, true})
        for (const bool viaRelay : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("SetConfirmar_1000_lines_in_process/postgresql/") +
                 (rowByRow ? "row_by_row" : "batch") + (viaRelay ? "_0.5ms" : "_0ms"))
                    .c_str(),
                [rowByRow, viaRelay](benchmark::State& st) {
                    confirmInProcess(st, rowByRow, viaRelay);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.3);
}

} // namespace

int main(int argc, char** argv) {
    initProcess(/*timeLimitSeconds=*/900);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bool setupFailed = false;
    for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
        auto& s = scenarios[b == Backend::Postgres ? 1 : 0];
        s = std::make_unique<Scenario>();
        s->backend = b;
        try {
            setUp(*s);
        } catch (const std::exception& e) {
            s->error = QString::fromUtf8(e.what());
            std::fprintf(stderr, "bench_server_budget (%s): %s\n", backendName(b), e.what());
            setupFailed = true;
        }
    }
    FloorRatioReporter reporter;
    registerAll(reporter);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool pairsMet = reporter.summarise();
    const bool met = RatioGoals::instance().print() && pairsMet;
    std::printf("\nIdas e voltas ao PostgreSQL por chamada (relé de %d us em cada sentido):\n",
                kOneWayMicros);
    for (const auto& [name, perCall] : roundTripsPerCall)
        std::printf("  %-72s %8.1f\n", name.c_str(), perCall);
    std::printf("\nBytes por chamada (os dois sentidos, com cabeçalhos):\n");
    for (const auto& [name, perCall] : bytesPerCall)
        std::printf("  %-72s %8.0f\n", name.c_str(), perCall);
    benchmark::Shutdown();
    for (auto& s : scenarios)
        s.reset();
    stopPgCluster();
    if (!met)
        std::printf("Meta não atingida em ao menos uma comparação (veja acima).\n");
    return setupFailed ? 1 : 0;
}
