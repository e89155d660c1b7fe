// Showing the Itens page of a budget with 100, 1,000 or 10,000 product lines,
// 100 labour lines and 20 halls: from the page change to the page painted
// with its totals, against the real server on a loopback port over a SQLite
// file. The counters split each iteration into the time spent waiting for the
// server and the client's own share (reading the reply, filling the sets and
// work copies, the sums and totals, painting). Beside it, the floor: the same
// reply's bytes parsed and its packets decoded alone. The goals: the client's
// share at most 2x that floor (1,000 lines), and its cost per line at 10,000
// within 1.1x of that at 1,000.
#include "bench/support/ratio_goals.h"
#include "platform/client/netconnection.h"
#include "platform/client/session.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "tests/screen/loading_fixture.h"
#include "tests/server/server_fixture.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>

using eventos::bench::RatioGoals;
using eventos::screen::TfrmLancPadrao;
using eventos::testing::LiveServer;

namespace {

// Each size is also the identity of its budget: budgetOf turns it into the budget number, and it
// is the key of the stored reply. The goals name 1000 and 10000 in their texts, so those two must
// stay in the list.
constexpr int kSizes[] = {100, 1000, 10000};
constexpr int kLabour = 100;
constexpr int kHalls = 20;

// CPU time of this thread: the client's own work, whatever else the machine runs.
double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The line count, zero-filled to ten digits, serves as the budget number: 1000 becomes
// "0000001000".
QString budgetOf(int lines) {
    return QStringLiteral("%1").arg(lines, 10, 10, QLatin1Char('0'));
}

// The server is owned here, while the screen is a borrowed pointer taken from the screen unit.
// main closes the screen first and then releases the server.
struct Setup {
    std::unique_ptr<LiveServer> server;
    TfrmLancPadrao* screen = nullptr;
    std::map<int, QByteArray> replies; // GetItemProd's reply body per line count
};

Setup& setup() {
    // Runs once, on the first call. Every budget is stored before the client connects and
    // DadosOrcamento loads the list; a budget stored later would not be found by the locate in
    // BM_ShowItensPage.
    static Setup s = [] {
        Setup out;
        out.server = std::make_unique<LiveServer>(/*products=*/100, kLabour, kHalls);
        for (int lines : kSizes) {
            eventos::testing::StoredBudget b;
            b.numero = budgetOf(lines);
            b.titulo = QStringLiteral("Orçamento de %1 linhas").arg(lines);
            b.horas = 5.5;
            b.vrSalao = 150;
            b.vrDesc = 12.345;
            for (int i = 0; i < lines; ++i)
                b.itens.append({LiveServer::productCode(1 + i % 100), 1.0 + i % 7, 3.215 + i % 13,
                                i % 5 == 0 ? 0.5 : 0.0, i % 9 == 0 ? 0.25 : 0.0,
                                i % 2 ? QStringLiteral("001") : QStringLiteral("002"),
                                QString::number(1 + i % 3)});
            for (int i = 0; i < kLabour; ++i)
                b.maoObra.append({QStringLiteral("01"), LiveServer::labourCode(1 + i), 2, 80.125});
            for (int i = 0; i < kHalls; ++i)
                b.saloes.append({LiveServer::hallCode(1 + i), 250.5});
            out.server->store(b);
            const QJsonObject request{{"jsonrpc", "2.0"},
                                      {"id", 1},
                                      {"method", "GetItemProd"},
                                      {"params", QJsonArray{"0001", budgetOf(lines), "00"}}};
            // The raw body is kept as the server sent it, so the floor benchmark works on a real
            // reply for the same budget without any waiting for the network.
            out.replies[lines] = eventos::servertest::RpcClient(out.server->port())
                                     .post(QJsonDocument(request).toJson(QJsonDocument::Compact))
                                     .body;
        }
        out.server->connectClient();

        eventos::screen::CriaLancamento();
        out.screen = eventos::screen::unit().frmLancPadrao;
        out.screen->header().medCdFilial->setValue(QStringLiteral("0001"));
        out.screen->FormActivate();
        // The filter as a confirmed dialog leaves it: everything of the branch.
        eventos::screen::unit().boFiltro = false;
        eventos::screen::unit().Filtro.Filial = eventos::screen::unit().stFilial;
        out.screen->DadosOrcamento();
        // A fixed window size gives every budget the same area to paint, whatever its number of
        // lines.
        out.screen->window()->resize(1366, 768);
        QCoreApplication::processEvents();
        return out;
    }();
    return s;
}

void BM_ShowItensPage(benchmark::State& state) {
    TfrmLancPadrao& frm = *setup().screen;
    const int size = int(state.range(0));
    // Makes the budget the current record of the list before any page change, so the page opened
    // in the loop is the one of this size.
    if (!frm.cdsOrcaFesta.locate(QStringLiteral("NRORCAEVENTO"), {budgetOf(size)})) {
        state.SkipWithError("the budget is not in the list");
        return;
    }
    double serverNs = 0;
    double totalNs = 0;
    double paintNs = 0;
    double cpuNs = 0;
    bool shown = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Goes back to the header page first, because QTabWidget does nothing when asked for the
        // page it already shows. Without this step only the first iteration would load anything.
        frm.pgcPadrao->setCurrentWidget(frm.tshFormulario);
        QCoreApplication::processEvents(); // the header page's painting is not the load's
        // The totals keep growing over the whole run, so the wait of one iteration is the
        // difference between two readings.
        const auto before = eventos::client::serverWaitTotals();
        state.ResumeTiming();
        const double cpuStarted = threadCpuNs();
        const auto started = std::chrono::steady_clock::now();
        frm.pgcPadrao->setCurrentWidget(frm.items().tshItens);
        const auto loaded = std::chrono::steady_clock::now();
        QCoreApplication::processEvents(); // the page painted
        const auto elapsed = std::chrono::steady_clock::now() - started;
        cpuNs += threadCpuNs() - cpuStarted;
        // started + elapsed is the moment the painting ended, and taking loaded from it leaves the
        // part after the page change. With 30 ms up to loaded and 42 ms in all, painting gets 12
        // ms.
        paintNs +=
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(started + elapsed - loaded)
                       .count());
        state.PauseTiming();
        const auto after = eventos::client::serverWaitTotals();
        serverNs += double(after.nanoseconds - before.nanoseconds);
        totalNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        // Checked with the timer paused. The three counts must match exactly and the net total
        // must differ from "0,00", so a page shown half filled cannot pass as a fast one.
        shown = frm.items().cdsItemOrca.recordCount() == size &&
                frm.labour().cdsMaoObra.recordCount() == kLabour &&
                frm.halls().cdsSalao.recordCount() == kHalls &&
                frm.items().nedTotLiq->text() != "0,00";
        state.ResumeTiming();
        if (!shown)
            break;
    }
    if (!shown) {
        state.SkipWithError("the page did not show the whole budget");
        return;
    }
    const double n = double(state.iterations());
    // Whatever was not waiting for the server counts as the client's. Over 10 iterations, 500 ms
    // in all with 200 ms of waiting gives 30 ms per page.
    const double clientMs = (totalNs - serverNs) / n / 1e6;
    state.counters["total_ms"] = totalNs / n / 1e6;
    state.counters["server_wait_ms"] = serverNs / n / 1e6;
    state.counters["client_ms"] = clientMs;
    state.counters["paint_ms"] = paintNs / n / 1e6;
    state.counters["client_cpu_ms"] = cpuNs / n / 1e6;
    // The key is matched as text with the names given to the goals in registerAll, so the prefix
    // and the size must be spelled alike in both places.
    RatioGoals::instance().record("itens_cpu/" + std::to_string(size), cpuNs / n / 1e6);
    state.SetLabel(QStringLiteral("totais %1").arg(frm.items().nedTotLiq->text()).toStdString());
    RatioGoals::instance().record("itens/" + std::to_string(size), clientMs);
}

// The floor: the reply's bytes parsed and its five packets decoded, nothing more.
void BM_ParseAndDecodeReply(benchmark::State& state) {
    const int size = int(state.range(0));
    const QByteArray& body = setup().replies[size];
    int rows = 0;
    // Both clocks run around the whole loop and are divided by the iterations afterwards, which
    // gives RatioGoals a mean per reply in milliseconds.
    const double cpuStarted = threadCpuNs();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const QJsonValue result = QJsonDocument::fromJson(body).object().value("result");
        rows = 0;
        // Position 4 of the result is passed over and not decoded. rows adds up all five packets,
        // so the test after the loop can only ask for at least size rows, not for an exact count.
        for (int p : {0, 1, 2, 3, 5})
            rows += int(eventos::client::packetAt(result, p).rows.size());
        benchmark::DoNotOptimize(rows);
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    const double cpuMs = (threadCpuNs() - cpuStarted) / double(state.iterations()) / 1e6;
    if (rows < size) {
        state.SkipWithError("the reply does not hold the budget");
        return;
    }
    const double ms =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
        double(state.iterations()) / 1e6;
    state.counters["bytes"] = double(body.size());
    RatioGoals::instance().record("parse/" + std::to_string(size), ms);
    RatioGoals::instance().record("parse_cpu/" + std::to_string(size), cpuMs);
}

void registerAll() {
    // Whole rounds are repeated, with the floor and the page of one size next to each other, so
    // the figures that are compared come from the same stretch of the run.
    for (int round = 0; round < 5; ++round)
        for (int size : kSizes) {
            benchmark::RegisterBenchmark("BM_ParseAndDecodeReply", BM_ParseAndDecodeReply)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
            benchmark::RegisterBenchmark("BM_ShowItensPage", BM_ShowItensPage)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(size >= 10000 ? 1.0 : 0.4);
        }
    RatioGoals& g = RatioGoals::instance();
    g.goal("Itens page (1,000 lines) client_ms vs parse+decode alone", "itens/1000", "parse/1000",
           2.0);
    g.goal("the same in CPU time of the client's thread", "itens_cpu/1000", "parse_cpu/1000", 2.0);
    g.goal("Itens page (10,000 lines) client_ms vs parse+decode alone", "itens/10000",
           "parse/10000", 2.0);
    g.goal("Itens page client_ms per line, 10,000 vs 1,000 lines", "itens/10000", 10000,
           "itens/1000", 1000, 1.1);
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is made, since Qt chooses its platform plugin in that
    // constructor. It lets the run work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Called here so that starting the server and storing the budgets happens before any benchmark
    // runs.
    setup();
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    RatioGoals::instance().print();
    benchmark::Shutdown();
    if (setup().screen)
        setup().screen->close();
    QCoreApplication::processEvents();
    // The setup object is static, so without this the server would live on until after the
    // QApplication is destroyed. It comes after the close and the event round, while the screen
    // may still have work pending.
    setup().server.reset();
    return 0;
}
