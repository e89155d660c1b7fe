#include "platform/client/abort.h"

#include "platform/client/uiservices.h"

#include <cstdio>
#include <exception>

namespace eventos::client {

void MensErro(const QString& text, bool /*abort*/) {
    // Every caller stops at its check: the operation must not go on after the
    // user was told it failed, so the abort is raised whatever the flag says.
    ui().showError(text);
    throw SilentAbort{};
}

namespace {

void reportUnexpected(const QString& text) noexcept {
    try {
        ui().showError(text);
    } catch (...) {
        // The error box itself failed; the text must not be lost.
        std::fprintf(stderr, "Erro: %s\n", text.toLocal8Bit().constData());
    }
}

} // namespace

bool guard(const std::function<void()>& f) noexcept {
    try {
        f();
        return true;
    } catch (const SilentAbort&) {
        // Already reported to the user by whoever raised it.
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        reportUnexpected(text.isEmpty() ? QStringLiteral("Ocorreu um erro inesperado.") : text);
    } catch (...) {
        reportUnexpected(QStringLiteral("Ocorreu um erro inesperado."));
    }
    return false;
}

} // namespace eventos::client
