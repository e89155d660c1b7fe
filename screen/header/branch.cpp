#include "screen/header/branch.h"

#include "platform/client/abort.h"
#include "platform/widgets/focus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTabBar>
#include <QTabWidget>

namespace eventos::screen {

PanelFocusWatcher::PanelFocusWatcher(QWidget* panel, QWidget* screen, std::function<void()> onEnter,
                                     std::function<void()> onExit)
    : QObject(screen), panel_(panel), screen_(screen), onEnter_(std::move(onEnter)),
      onExit_(std::move(onExit)) {
    qApp->installEventFilter(this);
}

PanelFocusWatcher::~PanelFocusWatcher() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool PanelFocusWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn || running_ || !panel_ || !screen_ ||
        !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const bool inPanel = widget == panel_ || panel_->isAncestorOf(widget);
    if (!eventos::widgets::isLeavingControl(static_cast<QFocusEvent*>(event)->reason())) {
        // The window becoming active again with the focus in the panel (the
        // screen opens there) is being in it, though nobody entered it.
        if (inPanel)
            inside_ = true;
        return false;
    }
    if (inPanel) {
        if (!inside_) {
            inside_ = true;
            if (onEnter_)
                eventos::client::guard(onEnter_);
        }
        return false;
    }
    if (!inside_ || !screen_->isAncestorOf(widget))
        return false;
    inside_ = false;
    running_ = true;
    const bool left = !onExit_ || eventos::client::guard(onExit_);
    running_ = false;
    if (left)
        return false;
    // Still in the panel: the control outside does not get its focus-in.
    inside_ = true;
    return QApplication::focusWidget() != widget;
}

PageFocusKeeper::PageFocusKeeper(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) {
    for (int i = 0; i < tabs->count(); ++i)
        tabs->widget(i)->installEventFilter(this);
}

bool PageFocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && tabs_ && watched->isWidgetType()) {
        auto* page = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (focus && page->isAncestorOf(focus))
            tabs_->tabBar()->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

} // namespace eventos::screen
