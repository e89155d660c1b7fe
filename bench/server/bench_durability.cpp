// What durability costs on SQLite. The server syncs its write-ahead log at
// every commit (synchronous=FULL), so a budget the user was told is confirmed
// survives a power cut; before, it ran with NORMAL, which may lose the last
// commits. Measured on the server's own methods in this process (no HTTP), on
// a file of this machine's disk:
//   GetPrxOrcamento: one write transaction of one statement, where the sync
//                    is nearly all the cost;
//   SetConfirmar of a new budget of 20 lines, a typical confirmation.
// Each with FULL (as the server runs) and NORMAL (as it ran), side by side.
#include "server/rpc/jsonrpc.h"
#include "server/rpc/registry.h"
#include "server/storage/demo.h"
#include "server/storage/schema.h"
#include "tests/server/server_process.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace eventos::server;

namespace {

struct Scenario {
    std::unique_ptr<QTemporaryDir> dir;
    DatabaseConfig config;
    MethodRegistry registry;
    std::unique_ptr<RpcService> service;
    int next = 0;
};

Scenario& scenario() {
    static Scenario s = [] {
        Scenario s;
        // Not /tmp, which may be a memory file system where a sync costs nothing.
        s.dir = std::make_unique<QTemporaryDir>(QDir::currentPath() + "/bench-durability-XXXXXX");
        s.config = DatabaseConfig::parse("sqlite:" + s.dir->filePath("eventos.db"), nullptr);
        registerAllMethods(s.registry);
        {
            Db db(s.config);
            migrate(db);
            loadDemoData(db);
        }
        s.service = std::make_unique<RpcService>(s.registry, s.config);
        return s;
    }();
    return s;
}

QByteArray request(const QString& method, const QJsonArray& params) {
    return QJsonDocument(
               QJsonObject{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}})
        .toJson(QJsonDocument::Compact);
}

void call(Scenario& s, const QByteArray& body) {
    const QJsonObject reply = QJsonDocument::fromJson(s.service->handle(body).body).object();
    if (!reply.contains("result"))
        throw std::runtime_error(QJsonDocument(reply).toJson().toStdString());
}

// A new budget's header and lines, as the screen sends them.
QByteArray confirmBody(Scenario& s, const QString& nr) {
    const QJsonArray headerFields{
        QJsonObject{{"name", "CDFILIAL"}, {"type", "string"}, {"size", 4}},
        QJsonObject{{"name", "NRORCAEVENTO"}, {"type", "string"}, {"size", 10}},
        QJsonObject{{"name", "NRSEQORCAEVE"}, {"type", "fixed"}, {"size", 2}},
        QJsonObject{{"name", "QTCONVORCEVE"}, {"type", "float"}},
        QJsonObject{{"name", "CDPRECOBASE"}, {"type", "string"}, {"size", 2}},
        QJsonObject{{"name", "CDPREBAMOBRA"}, {"type", "string"}, {"size", 2}},
        QJsonObject{{"name", "IDORCAPADRAO"}, {"type", "string"}, {"size", 1}},
        QJsonObject{{"name", "DSTITUORCEVE"}, {"type", "string"}, {"size", 100}}};
    const QJsonObject header{
        {"fields", headerFields},
        {"changes", QJsonArray{QJsonObject{
                        {"op", "insert"},
                        {"new", QJsonArray{"0001", nr, "00", 100, "01", "01", "S", "Medida"}}}}}};
    const QJsonArray lineFields{
        QJsonObject{{"name", "CDFILIAL"}, {"type", "string"}, {"size", 4}},
        QJsonObject{{"name", "NRORCAEVENTO"}, {"type", "string"}, {"size", 10}},
        QJsonObject{{"name", "NRSEQORCAEVE"}, {"type", "fixed"}, {"size", 2}},
        QJsonObject{{"name", "NRITEMORCEVE"}, {"type", "string"}, {"size", 10}},
        QJsonObject{{"name", "CDPRODUTO"}, {"type", "string"}, {"size", 10}},
        QJsonObject{{"name", "QTITEMORCEVE"}, {"type", "float"}},
        QJsonObject{{"name", "VRITEMORCEVE"}, {"type", "float"}},
        QJsonObject{{"name", "IDITOREVPROD"}, {"type", "string"}, {"size", 1}},
        QJsonObject{{"name", "IDORCAPADRAO"}, {"type", "string"}, {"size", 1}}};
    QJsonArray changes;
    for (int n = 1; n <= 20; ++n)
        changes.append(QJsonObject{
            {"op", "insert"},
            {"new", QJsonArray{"0001", nr, "00", QString::number(n).rightJustified(10, '0'),
                               "0000000001", n, 10.5, "N", "S"}}});
    (void)s;
    return request("SetConfirmar",
                   {header, QJsonObject{{"fields", lineFields}, {"changes", changes}}, QJsonValue(),
                    QJsonValue(), QJsonValue()});
}

void setSynchronous(Scenario& s, const char* mode) {
    Db::forThread(s.config).exec(QStringLiteral("PRAGMA synchronous=%1").arg(mode));
}

void nextNumber(benchmark::State& state, const char* mode) {
    Scenario& s = scenario();
    setSynchronous(s, mode);
    const QByteArray body = request("GetPrxOrcamento", {"0001"});
    try {
        for (auto _ : state)
            call(s, body);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    setSynchronous(s, "FULL");
}

void confirm(benchmark::State& state, const char* mode) {
    Scenario& s = scenario();
    setSynchronous(s, mode);
    try {
        for (auto _ : state) {
            state.PauseTiming();
            const QByteArray body =
                confirmBody(s, QString::number(900000 + ++s.next).rightJustified(10, '0'));
            state.ResumeTiming();
            call(s, body);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    setSynchronous(s, "FULL");
}

} // namespace

int main(int argc, char** argv) {
    eventos::servertest::ensureCoreApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (const char* mode : {"FULL", "NORMAL"}) {
        benchmark::RegisterBenchmark((std::string("GetPrxOrcamento/sqlite/") + mode).c_str(),
                                     [mode](benchmark::State& st) { nextNumber(st, mode); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->MinTime(0.5);
        benchmark::RegisterBenchmark((std::string("SetConfirmar_20_lines/sqlite/") + mode).c_str(),
                                     [mode](benchmark::State& st) { confirm(st, mode); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->MinTime(0.5);
    }
    benchmark::RunSpecifiedBenchmarks();
    Db::closeForThread();
    benchmark::Shutdown();
    return 0;
}
