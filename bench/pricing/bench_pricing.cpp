// Speed of the pricing methods, served in-process (JSON-RPC body in, body out)
// on a SQLite file with the demo data and a large generated price base: the
// product search of a budget's price base, re-pricing a budget's lines in a
// new base, and the hall-value spreading rule on its own.
#include "server/methods/pricing_rules.h"
#include "server/rpc/jsonrpc.h"
#include "server/storage/demo.h"
#include "server/storage/schema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace eventos::server;

namespace {

constexpr int kProducts = 5000; // products in the generated base "50"
constexpr int kLines = 300;     // lines of the generated budget

struct Fixture {
    QTemporaryDir dir;
    DatabaseConfig config;
    MethodRegistry registry;
    std::unique_ptr<RpcService> service;

    Fixture() {
        config =
            DatabaseConfig::parse(QStringLiteral("sqlite:") + dir.filePath("bench.db"), nullptr);
        Db db(config);
        migrate(db);
        loadDemoData(db);
        Transaction tx(db, /*write=*/true);
        // Each generated product has two periods and three guest tiers.
        for (int i = 0; i < kProducts; ++i) {
            const QString code = QStringLiteral("B%1").arg(i, 9, 10, QLatin1Char('0'));
            db.exec(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, "
                                   "SGUNIDADE, IDTIPOPRODOREV, CDGRTOTAPROD) VALUES (?, ?, ?, "
                                   "'UN', 'P', '001')"),
                    {code, QStringLiteral("9.%1").arg(i, 6, 10, QLatin1Char('0')),
                     QStringLiteral("Produto gerado %1").arg(i)});
            for (const auto& [from, to] :
                 {std::pair{"2020-01-01", "2024-12-31"}, std::pair{"2025-01-01", "2099-12-31"}})
                for (const auto& [tier, tierTo] : {std::pair{0, 100}, {101, 300}, {301, 100000}})
                    db.exec(QStringLiteral("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, "
                                           "DTINIVIGPRECO, DTFIMVIGPRECO, QTCONVINIPRECO, "
                                           "QTCONVFIMPRECO, VRITEPREBASE) VALUES ('50', ?, ?, ?, "
                                           "?, ?, ?)"),
                            {code, QString::fromLatin1(from), QString::fromLatin1(to), tier, tierTo,
                             10.0 + i % 97 + tier / 1000.0});
        }
        db.exec(QStringLiteral("INSERT INTO ORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, "
                               "QTCONVORCEVE, CDPRECOBASE) VALUES ('0001', '0000000500', '00', "
                               "150, '50')"));
        for (int i = 0; i < kLines; ++i)
            db.exec(QStringLiteral("INSERT INTO ITEMORCAEVENTO (CDFILIAL, NRORCAEVENTO, "
                                   "NRSEQORCAEVE, NRITEMORCEVE, CDPRODUTO, QTITEMORCEVE, "
                                   "VRITEMORCEVE) VALUES ('0001', '0000000500', '00', ?, ?, 2, "
                                   "10)"),
                    {QString::number(i + 1).rightJustified(10, QLatin1Char('0')),
                     QStringLiteral("B%1").arg(i * 7, 9, 10, QLatin1Char('0'))});
        tx.commit();
        registerAllMethods(registry);
        service = std::make_unique<RpcService>(registry, config);
    }

    QByteArray call(const char* method, const QJsonArray& params) const {
        const QJsonObject req{
            {"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}};
        const RpcReply reply = service->handle(QJsonDocument(req).toJson(QJsonDocument::Compact));
        if (reply.body.contains("\"error\""))
            throw std::runtime_error(reply.body.toStdString());
        return reply.body;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The product search of the screen: every product of a base, priced for today.
void BM_ProductSearch(benchmark::State& state) {
    const char* base = state.range(0) == 0 ? "03" : "50";
    Fixture& f = fixture();
    qint64 bytes = 0;
    for (auto _ : state)
        bytes += f.call("GetProdPreco", {"P", base, "", 150}).size();
    state.SetLabel(state.range(0) == 0 ? "demo, 40 products" : "5000 products");
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ProductSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Re-pricing a budget of 300 lines in a new base on a given day.
void BM_BudgetInNewBase(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            f.call("GetPrecoBase", {"50", "00", "0000000500", "0001", "2026-12-18", 150}));
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BudgetInNewBase)->Unit(benchmark::kMillisecond);

// The spreading rule alone, for budgets of 10 to 10 000 lines.
void BM_SpreadHallValue(benchmark::State& state) {
    QList<pricing::SpreadLine> lines;
    for (int i = 0; i < state.range(0); ++i)
        lines.append({double(1 + i % 50), 5.0 + (i % 37) * 1.25});
    for (auto _ : state)
        benchmark::DoNotOptimize(pricing::spreadHallValue(lines, 12345.67));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpreadHallValue)->Range(10, 10000);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
