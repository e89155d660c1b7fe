// Posting one product line into budgets of 10, 100, 1,000 and 10,000 lines,
// an edited one and a new one:
// the line's checks (the product looked up on the real server on a loopback
// port), the sums per totalisation group and per option and the totals panel
// brought up to date, and the item grid and both summary grids repainted. The
// first argument is the budget's line count; the counters split each post into
// the wait for the server and the client's own share. The goals: a post into
// 1,000 lines costs at most 1.5x a post into 10 (client_ms, the same run), and
// the cost per line at 10,000 stays within 1.1x of that at 1,000.
#include "bench/support/ratio_goals.h"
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

using eventos::bench::RatioGoals;
using eventos::dataset::DataSet;
using eventos::screen::TfrmLancPadrao;
using eventos::testing::LiveServer;

namespace {

constexpr int kSizes[] = {10, 100, 1000, 10000};
constexpr int kProducts = 100;

QString budgetOf(int lines) {
    return QStringLiteral("%1").arg(lines, 10, 10, QLatin1Char('0'));
}

struct Setup {
    std::unique_ptr<LiveServer> server;
    TfrmLancPadrao* screen = nullptr;
};

Setup& setup() {
    static Setup s = [] {
        Setup out;
        out.server = std::make_unique<LiveServer>(kProducts, /*labourProducts=*/10, /*halls=*/5);
        LiveServer& srv = *out.server;
        for (int lines : kSizes) {
            eventos::testing::StoredBudget b;
            b.numero = budgetOf(lines);
            b.titulo = QStringLiteral("Orçamento de %1 linhas").arg(lines);
            for (int i = 0; i < lines; ++i)
                b.itens.append({LiveServer::productCode(1 + i % kProducts), 1.0 + i % 7,
                                3.215 + i % 13, i % 5 == 0 ? 0.5 : 0.0, i % 9 == 0 ? 0.25 : 0.0,
                                QStringLiteral("00%1").arg(1 + i % 2), QString::number(i % 4)});
            srv.store(b);
        }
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
        QCoreApplication::processEvents();
        return out;
    }();
    return s;
}

// The Itens page of the budget of that many lines, loaded as the user opens it.
bool showBudget(TfrmLancPadrao& frm, int lines) {
    DataSet& header = frm.cdsOrcaFesta;
    if (frm.pgcPadrao->currentWidget() == frm.items().tshItens &&
        header.fieldByName(QStringLiteral("NRORCAEVENTO")).asString() == budgetOf(lines) &&
        frm.items().cdsItemOrca.recordCount() == lines)
        return true;
    frm.pgcPadrao->setCurrentWidget(frm.tshFormulario);
    if (!header.locate(QStringLiteral("NRORCAEVENTO"), {budgetOf(lines)}))
        return false;
    frm.pgcPadrao->setCurrentWidget(frm.items().tshItens);
    QCoreApplication::processEvents();
    return frm.items().cdsItemOrca.recordCount() == lines;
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

// Arguments: the budget's line count; 0 the dirty regions painted as the
// event loop paints them, 1 the three grids painted whole.
void BM_PostOneLine(benchmark::State& state) {
    TfrmLancPadrao& frm = *setup().screen;
    const int size = int(state.range(0));
    if (!showBudget(frm, size)) {
        state.SkipWithError("the budget was not loaded");
        return;
    }
    DataSet& lines = frm.items().cdsItemOrca;
    double serverNs = 0;
    double totalNs = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lines.moveTo(n % size);
        lines.edit();
        lines.fieldByName(QStringLiteral("QTITEMORCEVE")).setAsFloat(1.0 + (++n % 11));
        paintPending(); // what the move and the typing made dirty is not the post's
        const auto before = eventos::client::serverWaitTotals();
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        lines.post();
        if (state.range(1))
            repaintGrids(frm);
        else
            paintPending();
        const auto elapsed = std::chrono::steady_clock::now() - started;
        state.PauseTiming();
        const auto after = eventos::client::serverWaitTotals();
        serverNs += double(after.nanoseconds - before.nanoseconds);
        totalNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        const bool posted = !lines.isEditing() && frm.items().cdsTotalizacao.recordCount() == 2 &&
                            frm.items().cdsOpcao.recordCount() == 4;
        state.ResumeTiming();
        if (!posted) {
            state.SkipWithError("the line was not posted or the sums were not rebuilt");
            break;
        }
    }
    const double iterations = double(state.iterations());
    const double clientMs = (totalNs - serverNs) / iterations / 1e6;
    state.counters["total_ms"] = totalNs / iterations / 1e6;
    state.counters["server_wait_ms"] = serverNs / iterations / 1e6;
    state.counters["client_ms"] = clientMs;
    RatioGoals::instance().record(
        "post/" + std::to_string(size) + (state.range(1) ? "/whole" : "/dirty"), clientMs);
}

// A new line typed and posted (Incluir, product, report group, option,
// quantity): its number found, its checks, the sums and totals. The lines
// added are taken back outside the time measured, so the budget keeps its size.
void BM_PostNewLine(benchmark::State& state) {
    TfrmLancPadrao& frm = *setup().screen;
    const int size = int(state.range(0));
    if (!showBudget(frm, size)) {
        state.SkipWithError("the budget was not loaded");
        return;
    }
    DataSet& lines = frm.items().cdsItemOrca;
    auto set = [&lines](const char* field, const QVariant& value) {
        lines.fieldByName(QString::fromLatin1(field)).setValue(value);
    };
    double serverNs = 0;
    double totalNs = 0;
    bool posted = true;
    for (auto _ : state) {
        const auto before = eventos::client::serverWaitTotals();
        const auto started = std::chrono::steady_clock::now();
        lines.insert();
        set("CDARVPROD", LiveServer::productTree(1));
        set("CDSUBGRPRODREL", QStringLiteral("0000000001"));
        set("NROPCAITOREV", QStringLiteral("9"));
        set("QTITEMORCEVE", 2.0);
        lines.post();
        paintPending();
        const auto elapsed = std::chrono::steady_clock::now() - started;
        state.PauseTiming();
        const auto after = eventos::client::serverWaitTotals();
        serverNs += double(after.nanoseconds - before.nanoseconds);
        totalNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        posted = !lines.isEditing() && lines.recordCount() == size + 1;
        // Back to the stored lines, and the sums made again from them.
        lines.cancelUpdates();
        frm.items().RefazTotais();
        paintPending();
        state.ResumeTiming();
        if (!posted)
            break;
    }
    if (!posted) {
        state.SkipWithError("the new line was not posted");
        return;
    }
    const double iterations = double(state.iterations());
    const double clientMs = (totalNs - serverNs) / iterations / 1e6;
    state.counters["total_ms"] = totalNs / iterations / 1e6;
    state.counters["server_wait_ms"] = serverNs / iterations / 1e6;
    state.counters["client_ms"] = clientMs;
    RatioGoals::instance().record("new/" + std::to_string(size), clientMs);
}

// The full rebuild alone: the work copy made again and both summaries summed,
// as a deleted line or a re-pricing still does.
void BM_RebuildSums(benchmark::State& state) {
    TfrmLancPadrao& frm = *setup().screen;
    const int size = int(state.range(0));
    if (!showBudget(frm, size)) {
        state.SkipWithError("the budget was not loaded");
        return;
    }
    for (auto _ : state)
        frm.items().RefazTotais();
    if (frm.items().cdsItemOrcaAux.recordCount() != size)
        state.SkipWithError("the work copy does not hold the budget");
}

// The three grids of the Itens page painted once.
void BM_RepaintGrids(benchmark::State& state) {
    TfrmLancPadrao& frm = *setup().screen;
    if (!showBudget(frm, 1000)) {
        state.SkipWithError("the budget was not loaded");
        return;
    }
    state.SetLabel(QStringLiteral("%1 x %2 px")
                       .arg(frm.items().dbgItensOrca->viewport()->width())
                       .arg(frm.items().dbgItensOrca->viewport()->height())
                       .toStdString());
    for (auto _ : state)
        repaintGrids(frm);
}

void registerAll() {
    // Rounds of every size one after the other, so that the sizes compared
    // run under the same load of a shared machine.
    for (int round = 0; round < 7; ++round)
        for (int paintWhole : {0, 1})
            for (int size : kSizes)
                benchmark::RegisterBenchmark("BM_PostOneLine", BM_PostOneLine)
                    ->Args({size, paintWhole})
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.2);
    for (int round = 0; round < 5; ++round)
        for (int size : kSizes)
            benchmark::RegisterBenchmark("BM_PostNewLine", BM_PostNewLine)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
    for (int size : {10, 1000})
        benchmark::RegisterBenchmark("BM_RebuildSums", BM_RebuildSums)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    benchmark::RegisterBenchmark("BM_RepaintGrids", BM_RepaintGrids)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);

    RatioGoals& g = RatioGoals::instance();
    g.goal("new line into 1,000 lines vs into 10, client_ms", "new/1000", "new/10", 1.5);
    // A new line moves every row under it: the grid repaints the rows on show,
    // fewer in a budget of 10 lines than in any budget that fills it.
    g.goal("new line into 1,000 lines vs into 100, client_ms", "new/1000", "new/100", 1.5);
    g.goal("new line per line, 10,000 vs 1,000 lines", "new/10000", 10000, "new/1000", 1000, 1.1);
    // What the program paints after a post is what the post made dirty; the
    // grids painted whole are compared from 100 lines, the first budget whose
    // lines fill the grid (10 lines paint half a grid of empty rows).
    g.goal("post into 1,000 lines vs into 10, client_ms/dirty", "post/1000/dirty", "post/10/dirty",
           1.5);
    g.goal("post into 1,000 lines vs into 100, client_ms/whole", "post/1000/whole",
           "post/100/whole", 1.5);
    for (const char* paint : {"/dirty", "/whole"}) {
        g.goal(std::string("post per line, 10,000 vs 1,000 lines") + paint,
               std::string("post/10000") + paint, 10000, std::string("post/1000") + paint, 1000,
               1.1);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    RatioGoals::instance().print();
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
