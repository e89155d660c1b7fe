#pragma once
// The screen loader: finds a screen module by its code (see module_abi.h),
// loads it once and keeps it loaded for the life of the host — its widgets,
// record sets and unit state live in the module's code and data.
#include <QFunctionPointer>
#include <QString>
#include <QVariantList>

namespace eventos::host {

// The folder modules are loaded from: $EVENTOS_MODULE_DIR, else ../lib beside
// the running binary (build/bin -> build/lib).
QString moduleDirectory();

// "ORE03300" -> "Pkg_ORE03300"; any other code names its own module. A code
// that is not a plain name (letters, digits, '_') gives "", so a code can
// never point the loader at another folder.
QString moduleNameForCode(const QString& code);

// The exported symbol of the code's module. A module or symbol that cannot be
// found shows "Módulo <code> não encontrado." (through ui().showError) and
// throws client::SilentAbort.
QFunctionPointer resolveModuleSymbol(const QString& code, const char* symbol);

// LoadBPL: runs the screen of the code with the parameters and returns when
// that screen is done with them. Failures as for resolveModuleSymbol; what
// the screen itself throws passes on to the caller.
void LoadBPL(const QString& code, const QVariantList& params);

// Calls an entry point without arguments of the code's module (IniProc).
void runEntryPoint(const QString& code, const char* symbol);

} // namespace eventos::host
