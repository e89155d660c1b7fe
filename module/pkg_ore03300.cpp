// Pkg_ORE03300: the entry points the host and other modules call.
#include "filter_dialog/cria_filtro.h"
#include "missing_price_dialog/frm_erro_lan_orca.h"
#include "platform/client/abort.h"
#include "platform/host/module_abi.h"
#include "screen/report/budget_report.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "screen/shell/unit_state.h"

#include <QEventLoop>
#include <QPointer>

#include <type_traits>

// No exception may leave a module through a C entry point: every one runs
// under the client library's guard, which shows unexpected errors.

extern "C" Q_DECL_EXPORT void IniProc() {
    // C linkage leaves parameter types out of the exported symbol, so a signature that drifted
    // from the expected one would still link and go wrong only at the call. Comparing with the
    // declared pointer type makes that a compile error.
    static_assert(std::is_same_v<decltype(&IniProc), IniProcFn>);
    eventos::client::guard([] { eventos::screen::IniProc(); });
}

extern "C" Q_DECL_EXPORT void CriaLancamento() {
    static_assert(std::is_same_v<decltype(&CriaLancamento), CriaLancamentoFn>);
    eventos::client::guard([] { eventos::screen::CriaLancamento(); });
}

extern "C" Q_DECL_EXPORT void CriaFiltroOrcPadrao() {
    static_assert(std::is_same_v<decltype(&CriaFiltroOrcPadrao), CriaFiltroOrcPadraoFn>);
    // The dialog works by reference on the filter held in the screen's unit state, so a confirmed
    // choice stays there after it closes; the returned flag is dropped.
    eventos::client::guard(
        [] { eventos::filter::CriaFiltroOrcPadrao(eventos::screen::unit().Filtro); });
}

extern "C" Q_DECL_EXPORT void CriaErroProd(eventos::dataset::DataSet* list,
                                           const QString* heading) {
    static_assert(std::is_same_v<decltype(&CriaErroProd), CriaErroProdFn>);
    // Capturing by reference is sound because guard runs the function before it returns. A null
    // heading selects the default text.
    eventos::client::guard([&] {
        eventos::missing_price::CriaErroProd(
            list, heading ? *heading : eventos::missing_price::TfrmErroLanOrca::defaultHeading());
    });
}

extern "C" Q_DECL_EXPORT int GravaOrcamentoPdf(const QString* file, const QString* filial,
                                               const QString* numero) {
    static_assert(std::is_same_v<decltype(&GravaOrcamentoPdf), GravaOrcamentoPdfFn>);
    // A null argument gives 1, the same result as a failed export; 0 alone means success.
    if (!file || !filial || !numero)
        return 1;
    return eventos::screen::report::exportBudgetPdf(*file, *filial, *numero) ? 0 : 1;
}

// LoadBPL("ORE03300"): opens the entry screen and returns once it is closed.
extern "C" Q_DECL_EXPORT void RunScreen(const QVariantList* /*params*/) {
    static_assert(std::is_same_v<decltype(&RunScreen), RunScreenFn>);
    eventos::client::guard([] {
        eventos::screen::CriaLancamento();
        // Null when no screen exists after the call; waiting would then have nothing to end it.
        QPointer<eventos::screen::TfrmLancPadrao> screen = eventos::screen::unit().frmLancPadrao;
        if (screen.isNull())
            return;
        QEventLoop loop;
        // Either signal ends the wait: with screenClosed alone, a screen destroyed without
        // emitting it would leave the loop running.
        QObject::connect(screen, &QObject::destroyed, &loop, &QEventLoop::quit);
        QObject::connect(screen, &eventos::widgets::TfrmPadrao::screenClosed, &loop,
                         &QEventLoop::quit);
        loop.exec();
    });
}
