// GetOrcamento (the budget list of a branch, every filter lifted, on the demo
// data) called by 16 clients at once over loopback, each on its own keep-alive
// connection, on SQLite and on PostgreSQL. Next to it, the database floor: the
// same two statements run by 16 threads of this process, each on its own QtSql
// connection to the same database. items_per_second is the calls per second
// of all 16 together.
#include "bench/server/bench_server_support.h"
#include "server/methods/budget_sql.h"

#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace eventos::serverbench;
namespace statements = eventos::server::statements;

namespace {

// Thread count for both sides of a pair. The benchmark name in main spells out 16 on its own, so
// the two have to change together.
constexpr int kClients = 16;
const QString kBranch = QStringLiteral("0001");

// One back end's database, its server and what the benchmarks expect of them. Members are
// destroyed in reverse order, so the server goes before the database it runs on.
struct Scenario {
    Backend backend;
    std::unique_ptr<BenchDatabase> db;
    std::unique_ptr<BenchServer> server;
    QByteArray request;
    int budgets = 0;
    QString error;
};

// Slot 0 is SQLite and slot 1 PostgreSQL. main fills both before the benchmark threads start; the
// threads then only read them, so there is no lock.
std::unique_ptr<Scenario> scenarios[2];

Scenario& scenario(Backend b) {
    return *scenarios[b == Backend::Postgres ? 1 : 0];
}

void setUp(Scenario& s) {
    s.db = std::make_unique<BenchDatabase>(s.backend, QStringLiteral("throughput"));
    s.server = std::make_unique<BenchServer>(*s.db);
    const QJsonArray params{kBranch, "", "T", "", "T", "", "", "T"};
    s.request = RpcConnection::request("GetOrcamento", params);
    RpcConnection rpc(s.server->port());
    const QJsonValue reply = rpc.result("GetOrcamento", params);
    // A reply of another shape decodes to empty values and counts as 0 rows, which the check below
    // turns into a setup error.
    s.budgets = int(reply.toArray().at(0).toObject().value("rows").toArray().size());
    if (s.budgets == 0)
        throw std::runtime_error("a filial de demonstração não tem orçamentos");
}

// A back end whose setup failed is still registered; its rows then report the error, and the
// caller must return before touching the database or server.
bool ready(benchmark::State& state, const Scenario& s) {
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toUtf8().constData());
        return false;
    }
    return true;
}

// QtSql connection names are shared by the whole process, so each thread of each run draws a new
// number: 0 to 15 in the first run, then 16 onwards.
std::atomic<int> connectionSerial{0};

void listFloor(benchmark::State& state, Backend b) {
    Scenario& s = scenario(b);
    if (!ready(state, s))
        return;
    const QString conn = QStringLiteral("bench-floor-list-%1").arg(connectionSerial.fetch_add(1));
    // The connection and query handles live inside this block so that they are gone before
    // closeConnection; QtSql needs that before a name is removed.
    try {
        QSqlDatabase db = s.db->openConnection(conn);
        QSqlQuery list = prepare(db, statements::kBudgetListSelect + statements::kBudgetListOrder);
        QSqlQuery params = prepare(db, statements::kBudgetParams);
        const QVariantList key{kBranch};
        int rows = 0;
        for (auto _ : state) {
            rows = runQuery(list, key);
            runQuery(params, key);
        }
        // Compares the last pass with the row count the server gave at setup, so that a floor
        // reading a shorter list is not taken as a result.
        if (rows != s.budgets)
            state.SkipWithError("o piso não leu a lista inteira");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    BenchDatabase::closeConnection(conn);
    state.SetItemsProcessed(state.iterations());
}

void listServer(benchmark::State& state, Backend b) {
    Scenario& s = scenario(b);
    if (!ready(state, s))
        return;
    try {
        RpcConnection rpc(s.server->port());
        for (auto _ : state)
            benchmark::DoNotOptimize(rpc.post(s.request).size());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations());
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
            std::fprintf(stderr, "bench_server_throughput (%s): %s\n", backendName(b), e.what());
            setupFailed = true;
        }
    }
    FloorRatioReporter reporter;
    for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
        const std::string base = std::string("GetOrcamento_16_clients/") + backendName(b);
        // At 12000 floor calls and 10000 server calls per second the ratio is 1.2, within the
        // goal.
        if (b == Backend::Postgres)
            reporter.setGoal(base, 1.3);
        // Real time is needed because the server works in another process, whose CPU time these
        // threads don't see.
        for (auto* bm : registerPair(base, /*rounds=*/5, listFloor, listServer, b))
            bm->Threads(kClients)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summarise();
    benchmark::Shutdown();
    // Servers and databases go first, while the cluster they use is still running.
    for (auto& s : scenarios)
        s.reset();
    stopPgCluster();
    return setupFailed ? 1 : 0;
}
