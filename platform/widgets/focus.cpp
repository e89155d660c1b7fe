#include "platform/widgets/focus.h"

#include "platform/client/abort.h"

#include <QPointer>

namespace eventos::widgets {

namespace {
int g_running = 0;
}

bool exitCheckRunning() {
    return g_running > 0;
}

bool isLeavingControl(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

bool runExitCheck(QWidget* control, const std::function<void()>& check) {
    if (!check || g_running > 0)
        return true;
    // A control whose window is closing (or a page being hidden) loses the
    // focus without the user leaving it: checking then would only trap the
    // close in a loop of messages.
    if (control && !control->isVisible())
        return true;
    QPointer<QWidget> guarded(control);
    ++g_running;
    const bool ok = eventos::client::guard(check);
    --g_running;
    if (!ok && guarded && guarded->isVisible() && guarded->isEnabled())
        guarded->setFocus(Qt::OtherFocusReason);
    return ok;
}

} // namespace eventos::widgets
