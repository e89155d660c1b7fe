// Showing the Itens page of a budget with 1,000 product lines, 100 labour
// lines and 20 halls: from the page change to the totals shown, against the
// real server on a loopback port over a SQLite file. The counters split each
// iteration into the time spent waiting for the server and the client's own
// share (decoding the packets, filling the sets and work copies, the totals).
#include "platform/client/netconnection.h"
#include "platform/client/session.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "tests/screen/loading_fixture.h"

#include <QApplication>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using eventos::screen::TfrmLancPadrao;
using eventos::testing::LiveServer;

namespace {

// Stores one large budget, opens the screen on it once and then switches to the Itens page again
// and again. Each iteration first leaves the page with timing paused, then times the switch with
// its own clock and reads the server wait before and after. The loaded record counts are checked
// each time, and the sums become averages per iteration. main() closes the screen before it stops
// the server.
constexpr int kLines = 1000;
constexpr int kLabour = 100;
constexpr int kHalls = 20;

// Owns the server; the screen pointer is borrowed from eventos::screen::unit().
struct Setup {
    std::unique_ptr<LiveServer> server;
    TfrmLancPadrao* screen = nullptr;
};

Setup& setup() {
    static Setup s = [] {
        Setup out;
        out.server = std::make_unique<LiveServer>(/*products=*/100, kLabour, kHalls);
        eventos::testing::StoredBudget b;
        b.numero = QStringLiteral("0000000001");
        b.titulo = QStringLiteral("Orçamento grande");
        b.horas = 5.5;
        b.vrSalao = 150;
        b.vrDesc = 12.345;
        for (int i = 0; i < kLines; ++i)
            b.itens.append({LiveServer::productCode(1 + i % 100), 1.0 + i % 7, 3.215 + i % 13,
                            i % 5 == 0 ? 0.5 : 0.0, i % 9 == 0 ? 0.25 : 0.0,
                            i % 2 ? QStringLiteral("001") : QStringLiteral("002"),
                            QString::number(1 + i % 3)});
        for (int i = 0; i < kLabour; ++i)
            b.maoObra.append({QStringLiteral("01"), LiveServer::labourCode(1 + i), 2, 80.125});
        for (int i = 0; i < kHalls; ++i)
            b.saloes.append({LiveServer::hallCode(1 + i), 250.5});
        // The budget is stored and the client connected before the screen exists, so its first
        // load finds both.
        out.server->store(b);
        out.server->connectClient();

        eventos::screen::CriaLancamento();
        out.screen = eventos::screen::unit().frmLancPadrao;
        out.screen->header().medCdFilial->setValue(QStringLiteral("0001"));
        out.screen->FormActivate();
        // The filter as a confirmed dialog leaves it: everything of the branch.
        eventos::screen::unit().boFiltro = false;
        eventos::screen::unit().Filtro.Filial = eventos::screen::unit().stFilial;
        out.screen->DadosOrcamento();
        return out;
    }();
    return s;
}

void BM_ShowItensPage(benchmark::State& state) {
    TfrmLancPadrao& frm = *setup().screen;
    double serverNs = 0;
    double totalNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Leaves the Itens page first: selecting the tab that is already current would change
        // nothing and load nothing.
        frm.pgcPadrao->setCurrentWidget(frm.tshFormulario);
        const auto before = eventos::client::serverWaitTotals();
        state.ResumeTiming();
        // The clock is read inside the resumed section, so the cost of pausing stays out of
        // totalNs.
        const auto started = std::chrono::steady_clock::now();
        frm.pgcPadrao->setCurrentWidget(frm.items().tshItens);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        state.PauseTiming();
        const auto after = eventos::client::serverWaitTotals();
        // The wait totals keep running, so one iteration's share is the difference.
        serverNs += double(after.nanoseconds - before.nanoseconds);
        totalNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        if (frm.items().cdsItemOrca.recordCount() != kLines ||
            frm.labour().cdsMaoObra.recordCount() != kLabour ||
            frm.halls().cdsSalao.recordCount() != kHalls || frm.items().nedTotLiq->text() == "0,00")
            state.SkipWithError("the page did not show the whole budget");
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["total_ms"] = totalNs / n / 1e6;
    state.counters["server_wait_ms"] = serverNs / n / 1e6;
    // Whatever was not waiting counts as client time: 60 ms in total with 20 ms of waiting gives
    // 40 ms.
    state.counters["client_ms"] = (totalNs - serverNs) / n / 1e6;
    state.SetLabel(QStringLiteral("totais %1").arg(frm.items().nedTotLiq->text()).toStdString());
}
BENCHMARK(BM_ShowItensPage)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (setup().screen)
        setup().screen->close();
    QCoreApplication::processEvents();
    // Stopped here, while the application object still exists; the static in setup() would
    // otherwise be destroyed after main() returns.
    setup().server.reset();
    return 0;
}
