/*
 * Provides the main window: a menu over an MDI area in which screens open, with its geometry kept
 * between runs. The constructor places the window as for a first start, and restoreWindowState
 * replaces that placement only if a state file was set and holds usable geometry. Closing first
 * asks the open screens and saves the geometry only when all of them have closed. Titles and
 * picture cover the dialogs standing over the window as well as its own contents.
 */
#include "platform/host/mainwindow.h"

#include "platform/client/abort.h"
#include "platform/host/moduleloader.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>

#include <algorithm>

namespace eventos::host {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Eventos"));
    mdiArea_->setObjectName(QStringLiteral("mdiPrincipal"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    placeForFirstStart();

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    // Quitting goes through close() and so through closeEvent, where a screen can still refuse.
    QAction* quit = file->addAction(QStringLiteral("&Sair"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("mnuSair"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* budgets = menuBar()->addMenu(QStringLiteral("&Orçamentos"));
    QAction* lanc = budgets->addAction(QStringLiteral("Lançamento do Orçamento Padrão"), this,
                                       [this] { openScreen(QStringLiteral("ORE03300")); });
    lanc->setObjectName(QStringLiteral("mnuLancPadrao"));
    lanc->setStatusTip(QStringLiteral("ORE03300"));

    QMenu* windows = menuBar()->addMenu(QStringLiteral("&Janela"));
    windows->addAction(QStringLiteral("Em &cascata"), mdiArea_, &QMdiArea::cascadeSubWindows);
    windows->addAction(QStringLiteral("&Lado a lado"), mdiArea_, &QMdiArea::tileSubWindows);
    windows->addAction(QStringLiteral("&Fechar todas"), mdiArea_, &QMdiArea::closeAllSubWindows);

    // The first call creates the status bar, which gives the menu's status tips a place to appear.
    statusBar();
}

// Both ways of opening run inside client::guard, whose result is returned. Codes that map to
// Pkg_ORE03300 start at its IniProc entry point; any other code goes to LoadBPL.
bool MainWindow::openScreen(const QString& code) {
    return client::guard([&] {
        if (moduleNameForCode(code) == QLatin1String("Pkg_ORE03300"))
            runEntryPoint(code, "IniProc");
        else
            LoadBPL(code, {});
    });
}

namespace {

// Accepts visible top-level dialogs and modal windows, and leaves out menus and tooltips that are
// not modal. The title list and the picture share this test, so they agree on what counts.
bool standsOver(const QWidget* w, const QWidget* window) {
    return w != window && w->isVisible() && w->isWindow() &&
           (w->windowType() == Qt::Dialog || w->isModal());
}

} // namespace

void MainWindow::closeEvent(QCloseEvent* event) {
    mdiArea_->closeAllSubWindows();
    // A screen that refused to close is still visible, and then the main window stays open too.
    // Visibility is tested because a closed subwindow may remain in the list, merely hidden.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        if (sub->isVisible()) {
            event->ignore();
            return;
        }
    }
    // The result is ignored, so a state file that cannot be written does not keep the program from
    // closing.
    saveWindowState();
    QMainWindow::closeEvent(event);
}

namespace {
const QString kGeometryKey = QStringLiteral("janela/geometria");
} // namespace

QString MainWindow::defaultStateFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/eventos/estado.ini");
}

// Takes nine tenths of the available area, capped at 1280 by 800. For 1366 by 768 that gives 1229
// by 691, as the integer division drops the fraction; for 1920 by 1080 the cap applies.
QSize MainWindow::firstStartSize(const QSize& available) {
    return {std::min(1280, available.width() * 9 / 10), std::min(800, available.height() * 9 / 10)};
}

void MainWindow::placeForFirstStart() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(1280, 800);
        return;
    }
    // The available geometry excludes panels and may not start at 0,0; centring on its own centre
    // takes that offset into account.
    const QRect area = screen->availableGeometry();
    const QSize size = firstStartSize(area.size());
    resize(size);
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void MainWindow::restoreWindowState() {
    // With no state file the constructor's placement stands, as in a screenshot run.
    if (stateFile_.isEmpty())
        return;
    const QSettings state(stateFile_, QSettings::IniFormat);
    const QByteArray geometry = state.value(kGeometryKey).toByteArray();
    // restoreGeometry returns false for data it cannot use, which is treated like a first start.
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        placeForFirstStart();
}

bool MainWindow::saveWindowState() const {
    if (stateFile_.isEmpty())
        return false;
    QSettings state(stateFile_, QSettings::IniFormat);
    state.setValue(kGeometryKey, saveGeometry());
    // setValue may only buffer the change; sync writes it out, so that status() reflects the
    // actual write.
    state.sync();
    return state.status() == QSettings::NoError;
}

// Lists the visible MDI screens first, then the dialogs, which are top-level windows and so not in
// the MDI list.
QStringList MainWindow::openWindowTitles() const {
    QStringList titles;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (sub->isVisible())
            titles << sub->windowTitle();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (standsOver(w, this))
            titles << w->windowTitle();
    return titles;
}

QImage MainWindow::picture() const {
    // grab() is not a const method, hence the cast.
    QImage image = const_cast<MainWindow*>(this)->grab().toImage();
    QPainter p(&image);
    // Dialogs are windows of their own and not part of grab(); paint the ones
    // standing over this window where the user sees them.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!standsOver(w, this))
            continue;
        // Both positions are in screen coordinates, so their difference is the place within the
        // image: a window at 100,50 and a dialog at 400,250 give 300,200. Whatever reaches past
        // the image's edge is cut off.
        const QPoint at = w->geometry().topLeft() - geometry().topLeft();
        p.drawPixmap(at, w->grab());
    }
    return image;
}

} // namespace eventos::host
