#pragma once
// How the host finds and runs screen modules.
//
// A screen module is a shared library lib<Module>.so in the host's library
// folder (build/lib, or EVENTOS_MODULE_DIR). A screen code maps to its module:
// "ORE03300" -> "Pkg_ORE03300"; any other code names its own module
// ("ORE03302" -> libORE03302.so, "ORE00610" -> libORE00610.so).
//
// Every module exports RunScreen, which LoadBPL(code, params) calls; it returns
// when that screen is done with what it was given (a modal screen, or the
// screen's own event loop). Pkg_ORE03300 also exports its entry points.
#include <QVariantList>

namespace eventos::dataset {
class DataSet;
}

extern "C" {
using RunScreenFn = void (*)(const QVariantList* params);
inline constexpr const char* kRunScreenSymbol = "RunScreen";

// Pkg_ORE03300
using IniProcFn = void (*)();             // "IniProc"
using CriaLancamentoFn = void (*)();      // "CriaLancamento"
using CriaFiltroOrcPadraoFn = void (*)(); // "CriaFiltroOrcPadrao"
// Writes the budget's PDF through the session's server; 0 when written, else
// 1 after the failure was reported through the UI services.
using GravaOrcamentoPdfFn = int (*)(const QString* file, const QString* filial,
                                    const QString* numero); // "GravaOrcamentoPdf"
using CriaErroProdFn = void (*)(eventos::dataset::DataSet* list,
                                const QString* heading); // "CriaErroProd"
}

// Parameters handed to ORE00610: element 0 is the list set's address as a
// qulonglong (the caller keeps ownership), element 1 the message text.
// ORE03302 receives three texts: CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE.
