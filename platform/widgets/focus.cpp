#include "platform/widgets/focus.h"

#include "platform/client/abort.h"

#include <QApplication>
#include <QPointer>

#include <utility>

namespace eventos::widgets {

namespace {
int g_running = 0;
int g_handingBack = 0;
QPointer<QWidget> g_checked; // the control whose exit check runs

bool related(const QWidget* a, const QWidget* b) {
    return a == b || a->isAncestorOf(b) || b->isAncestorOf(a);
}
} // namespace

bool exitCheckRunning() {
    return g_running > 0;
}

bool isLeavingControl(Qt::FocusReason reason) {
    return g_handingBack == 0 && reason != Qt::ActiveWindowFocusReason &&
           reason != Qt::PopupFocusReason;
}

bool isEnteringControl(const QWidget* control, Qt::FocusReason reason) {
    if (!isLeavingControl(reason))
        return false;
    return !(g_running > 0 && control && g_checked && related(control, g_checked));
}

bool keepFocusFromContainer(QWidget* control) {
    // While a focus-out is delivered the application's focus widget is already
    // the one that takes the focus.
    QWidget* now = QApplication::focusWidget();
    if (!control || !now || now == control || !now->isAncestorOf(control))
        return false;
    if (!control->isVisible() || !control->isEnabled())
        return false;
    ++g_handingBack;
    control->setFocus(Qt::OtherFocusReason);
    --g_handingBack;
    return true;
}

bool runExitOfFocusedControl() {
    if (g_running > 0)
        return true;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* checkable = dynamic_cast<ExitCheckable*>(w))
            return checkable->runExitInPlace();
        if (w->isWindow())
            break;
    }
    return true;
}

bool runExitCheck(QWidget* control, const std::function<void()>& check) {
    if (!check || g_running > 0)
        return true;
    // A control whose window is closing (or a page being hidden) loses the
    // focus without the user leaving it: checking then would only trap the
    // close in a loop of messages.
    if (control && !control->isVisible())
        return true;
    if (keepFocusFromContainer(control))
        return true;
    QPointer<QWidget> guarded(control);
    const QPointer<QWidget> outer = std::exchange(g_checked, guarded);
    ++g_running;
    const bool ok = eventos::client::guard(check);
    --g_running;
    g_checked = outer;
    if (!ok && guarded && guarded->isVisible() && guarded->isEnabled()) {
        // Handed back: neither the control taking the focus nor the one the
        // focus had gone to is entered or left.
        ++g_handingBack;
        guarded->setFocus(Qt::OtherFocusReason);
        --g_handingBack;
    }
    return ok;
}

} // namespace eventos::widgets
