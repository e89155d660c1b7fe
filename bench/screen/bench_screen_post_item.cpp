// Posting one product line into a budget of 1,000 lines: the line's checks
// (the product looked up on the real server on a loopback port), the sums per
// totalisation group and per option rebuilt, and the item grid and both
// summary grids repainted. The counters split each post into the wait for the
// server and the client's own share; the rebuild of the sums is also timed
// alone.
#include "platform/client/netconnection.h"
#include "platform/client/session.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "tests/screen/loading_fixture.h"

#include <QApplication>
#include <QDate>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using eventos::dataset::DataSet;
using eventos::screen::TfrmLancPadrao;
using eventos::testing::LiveServer;

namespace {

constexpr int kLines = 1000;
constexpr int kProducts = 100;

struct Setup {
    std::unique_ptr<LiveServer> server;
    TfrmLancPadrao* screen = nullptr;
};

Setup& setup() {
    static Setup s = [] {
        Setup out;
        out.server = std::make_unique<LiveServer>(kProducts, /*labourProducts=*/10, /*halls=*/5);
        LiveServer& srv = *out.server;
        eventos::testing::StoredBudget b;
        b.numero = QStringLiteral("0000000001");
        b.titulo = QStringLiteral("Orçamento grande");
        for (int i = 0; i < kLines; ++i)
            b.itens.append({LiveServer::productCode(1 + i % kProducts), 1.0 + i % 7, 3.215 + i % 13,
                            i % 5 == 0 ? 0.5 : 0.0, i % 9 == 0 ? 0.25 : 0.0,
                            QStringLiteral("00%1").arg(1 + i % 2), QString::number(i % 4)});
        srv.store(b);
        // Every product priced in base 01 and in report group 0000000001.
        srv.exec(QStringLiteral("UPDATE PARAMORCA SET CDGRPRODRELORCA = '1'"));
        srv.exec(QStringLiteral("INSERT INTO SUBGRUPPROD VALUES ('1', '0000000001', 'Geral')"));
        srv.exec(QStringLiteral("UPDATE PRODUTO SET CDGRUPPROD = '1', CDSUBGRPROD = '0000000001'"));
        for (int n = 1; n <= kProducts; ++n)
            srv.exec(QStringLiteral("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, "
                                    "DTINIVIGPRECO, QTCONVINIPRECO, VRITEPREBASE) VALUES ('01', ?, "
                                    "?, 0, ?)"),
                     {LiveServer::productCode(n), QDate(2000, 1, 1), 2.5 * n});
        // Quantities change below, never product, group or option: the
        // duplicate rule stays out of the way of the stored repeats.
        srv.exec(QStringLiteral("UPDATE ITEMORCAEVENTO SET CDGRUPPRODREL = '1', "
                                "CDSUBGRPRODREL = '0000000001'"));
        srv.connectClient();

        eventos::screen::CriaLancamento();
        out.screen = eventos::screen::unit().frmLancPadrao;
        out.screen->header().medCdFilial->setValue(QStringLiteral("0001"));
        out.screen->FormActivate();
        eventos::screen::unit().boFiltro = false;
        eventos::screen::unit().Filtro.Filial = eventos::screen::unit().stFilial;
        out.screen->DadosOrcamento();
        // The size of an office screen: about twenty lines on show.
        out.screen->window()->resize(1366, 768);
        out.screen->pgcPadrao->setCurrentWidget(out.screen->items().tshItens);
        QCoreApplication::processEvents();
        return out;
    }();
    return s;
}

// What the program paints after a post: the regions the post made dirty.
void paintPending() {
    QCoreApplication::processEvents();
}

void repaintGrids(TfrmLancPadrao& frm) {
    frm.items().dbgItensOrca->viewport()->repaint();
    frm.items().dbgTotalizacao->viewport()->repaint();
    frm.items().dbgOpcao->viewport()->repaint();
}

void BM_PostOneLine(benchmark::State& state) {
    TfrmLancPadrao& frm = *setup().screen;
    DataSet& lines = frm.items().cdsItemOrca;
    if (lines.recordCount() != kLines) {
        state.SkipWithError("the budget was not loaded");
        return;
    }
    double serverNs = 0;
    double totalNs = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lines.moveTo(n % kLines);
        lines.edit();
        lines.fieldByName(QStringLiteral("QTITEMORCEVE")).setAsFloat(1.0 + (++n % 11));
        paintPending(); // what the move and the typing made dirty is not the post's
        const auto before = eventos::client::serverWaitTotals();
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        lines.post();
        if (state.range(0))
            repaintGrids(frm);
        else
            paintPending();
        const auto elapsed = std::chrono::steady_clock::now() - started;
        state.PauseTiming();
        const auto after = eventos::client::serverWaitTotals();
        serverNs += double(after.nanoseconds - before.nanoseconds);
        totalNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        if (lines.isEditing() || frm.items().cdsTotalizacao.recordCount() != 2 ||
            frm.items().cdsOpcao.recordCount() != 4)
            state.SkipWithError("the line was not posted or the sums were not rebuilt");
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["total_ms"] = totalNs / iterations / 1e6;
    state.counters["server_wait_ms"] = serverNs / iterations / 1e6;
    state.counters["client_ms"] = (totalNs - serverNs) / iterations / 1e6;
}
// Argument 0: the dirty regions painted as the event loop paints them; 1: the
// three grids painted whole.
BENCHMARK(BM_PostOneLine)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The rebuild alone: the work copy made again and both summaries summed.
void BM_RebuildSums(benchmark::State& state) {
    TfrmLancPadrao& frm = *setup().screen;
    for (auto _ : state)
        frm.items().RefazTotais();
    if (frm.items().cdsItemOrcaAux.recordCount() != kLines)
        state.SkipWithError("the work copy does not hold the budget");
}
BENCHMARK(BM_RebuildSums)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The three grids of the Itens page painted once.
void BM_RepaintGrids(benchmark::State& state) {
    TfrmLancPadrao& frm = *setup().screen;
    state.SetLabel(QStringLiteral("%1 x %2 px")
                       .arg(frm.items().dbgItensOrca->viewport()->width())
                       .arg(frm.items().dbgItensOrca->viewport()->height())
                       .toStdString());
    for (auto _ : state)
        repaintGrids(frm);
}
BENCHMARK(BM_RepaintGrids)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (setup().screen) {
        for (DataSet* s : setup().screen->sets().all())
            if (s->active() && s->isEditing())
                s->cancel();
        setup().screen->close();
    }
    QCoreApplication::processEvents();
    setup().server.reset();
    return 0;
}
