/*
 * Turns a screen code into a loaded shared library and calls functions exported from it. A code
 * becomes a module name, then a path, then a cached QLibrary, then a symbol that is cast and
 * called. Failures go through client::MensErro, which throws, so the lines after such a check rely
 * on its condition being met.
 */
#include "platform/host/moduleloader.h"

#include "platform/client/abort.h"
#include "platform/host/module_abi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QRegularExpression>

#include <memory>

namespace eventos::host {

namespace {

// Libraries are never unloaded: widgets and statics of a module may still be
// referenced after its screen closed.
QHash<QString, QLibrary*>& loaded() {
    // Never destroyed, like the libraries it holds: they stay loaded until the
    // process ends (and stay reachable, so a leak checker does not take them
    // for lost).
    static auto* libs = new QHash<QString, QLibrary*>;
    return *libs;
}

QLibrary* libraryFor(const QString& code) {
    const QString module = moduleNameForCode(code);
    // Cut for the messages, because the code has not passed the name pattern yet and may be of any
    // length.
    const QString shown = code.left(40);
    if (module.isEmpty())
        client::MensErro(QStringLiteral("Módulo %1 não encontrado.").arg(shown));
    const QString path = QDir(moduleDirectory()).filePath(QStringLiteral("lib%1.so").arg(module));
    // The cache key is the full path, so a changed EVENTOS_MODULE_DIR leads to a separate entry.
    if (QLibrary* lib = loaded().value(path))
        return lib;
    if (!QFileInfo(path).isFile())
        client::MensErro(QStringLiteral("Módulo %1 não encontrado.").arg(shown));
    // Held by unique_ptr until loading succeeds, so the throw from MensErro frees the QLibrary
    // object and a later call tries afresh.
    auto lib = std::make_unique<QLibrary>(path);
    if (!lib->load())
        client::MensErro(
            QStringLiteral("Módulo %1 não pôde ser carregado: %2").arg(shown, lib->errorString()));
    QLibrary* raw = lib.release();
    loaded().insert(path, raw);
    return raw;
}

} // namespace

QString moduleDirectory() {
    const QString fromEnv = qEnvironmentVariable("EVENTOS_MODULE_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib"));
}

QString moduleNameForCode(const QString& code) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    // Outer blanks are dropped before the test, so " ORE03302 " gives "ORE03302". Only ORE03300 is
    // matched without regard to case; "ore03302" stays lowercase and names libore03302.so.
    const QString c = code.trimmed();
    if (!plain.match(c).hasMatch())
        return {};
    if (c.compare(QStringLiteral("ORE03300"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Pkg_ORE03300");
    return c;
}

QFunctionPointer resolveModuleSymbol(const QString& code, const char* symbol) {
    QLibrary* lib = libraryFor(code);
    QFunctionPointer f = lib->resolve(symbol);
    if (!f)
        client::MensErro(QStringLiteral("Módulo %1 não encontrado: falta o ponto de entrada %2.")
                             .arg(code.trimmed(), QString::fromLatin1(symbol)));
    return f;
}

void LoadBPL(const QString& code, const QVariantList& params) {
    // The cast is unchecked: the module must export RunScreen with C linkage and exactly the
    // RunScreenFn signature.
    auto run = reinterpret_cast<RunScreenFn>(resolveModuleSymbol(code, kRunScreenSymbol));
    run(&params);
}

void runEntryPoint(const QString& code, const char* symbol) {
    // Suits only symbols that take no arguments; CriaErroProd, for one, needs its own function
    // type.
    auto entry = reinterpret_cast<IniProcFn>(resolveModuleSymbol(code, symbol));
    entry();
}

} // namespace eventos::host
