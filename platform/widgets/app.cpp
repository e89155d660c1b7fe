#include "platform/widgets/app.h"

#include <QMdiSubWindow>
#include <QRect>
#include <QPointer>

namespace eventos::widgets {

namespace {
QPointer<QMainWindow> g_mainWindow;
QPointer<QMdiArea> g_mdiArea;
} // namespace

void setMainWindow(QMainWindow* window) {
    g_mainWindow = window;
}

QMainWindow* mainWindow() {
    return g_mainWindow;
}

void setMdiArea(QMdiArea* area) {
    g_mdiArea = area;
}

QMdiArea* mdiArea() {
    if (g_mdiArea)
        return g_mdiArea;
    if (g_mainWindow)
        return qobject_cast<QMdiArea*>(g_mainWindow->centralWidget());
    return nullptr;
}

QMdiSubWindow* showAsMdiChild(QWidget* screen) {
    QMdiArea* area = mdiArea();
    if (!area) {
        screen->show();
        return nullptr;
    }
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->widget() == screen)
            sub = w;
    if (!sub) {
        sub = area->addSubWindow(screen);
        // The screen owns its lifetime: closing it deletes the sub-window too.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        screen->show();
        // A new screen takes the room the main window offers (its grids and
        // panels grow with it); a screen larger than that keeps its own size.
        const QSize room = area->viewport()->size();
        sub->setGeometry(QRect(QPoint(0, 0), sub->size().expandedTo(room)));
    }
    screen->show();
    sub->showNormal();
    area->setActiveSubWindow(sub);
    return sub;
}

} // namespace eventos::widgets
