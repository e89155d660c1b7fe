/*
 * Shows a small waiting window with a wait cursor and swallows user input while nested work runs.
 * on() and off() count the nesting in depth_, while setAside() and back() push and pop the depth
 * below which work stays hidden. After a change isShown() compares the two, and present() or
 * conceal() brings the screen in line. Both kinds of call must be paired, and all of it belongs to
 * the GUI thread.
 */
#include "platform/widgets/busyindicator.h"

#include "platform/client/uiservices.h"
#include "platform/widgets/app.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace eventos::widgets {

BusyIndicator::BusyIndicator(QObject* parent) : QObject(parent) {}

// Destroyed in the middle of work, it must still give back the filter and the cursor, which belong
// to the application. The window has no Qt parent, so it is deleted here.
BusyIndicator::~BusyIndicator() {
    if (holding_) {
        qApp->removeEventFilter(this);
        QGuiApplication::restoreOverrideCursor();
    }
    delete window_.data();
}

QString BusyIndicator::textForKind(int kind) {
    switch (kind) {
    case eventos::client::kBusySaving:
        return QStringLiteral("Gravando os dados...");
    case eventos::client::kBusyLoading:
        return QStringLiteral("Carregando os dados...");
    default:
        return QStringLiteral("Processando...");
    }
}

// The depth rises even while the indicator is set aside. The window is built on the first call and
// then reused.
void BusyIndicator::on(int kind) {
    ++depth_;
    if (!window_) {
        auto* w = new QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                          Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        w->setObjectName(QStringLiteral("frmAguarde"));
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->setFrameShape(QFrame::Box);
        w->setWindowTitle(QStringLiteral("Aguarde..."));
        auto* layout = new QVBoxLayout(w);
        auto* title = new QLabel(QStringLiteral("Aguarde..."), w);
        QFont f = title->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        title->setFont(f);
        title->setAlignment(Qt::AlignCenter);
        animation_ = new QLabel(w);
        animation_->setObjectName(QStringLiteral("lblAnimacao"));
        animation_->setAlignment(Qt::AlignCenter);
        label_ = new QLabel(w);
        label_->setObjectName(QStringLiteral("lblAguarde"));
        label_->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        layout->addWidget(animation_);
        layout->addWidget(label_);
        w->setMinimumWidth(260);
        window_ = w;
    }
    label_->setText(textForKind(kind));
    // Each nested call advances the dots: the only movement a blocked UI
    // thread can show.
    frame_ = (frame_ + 1) % 4;
    // The frame runs 0 to 3 and wraps; frame 2 gives "○○●○".
    animation_->setText(QStringLiteral("○○○○").replace(frame_, 1, QStringLiteral("●")));
    if (isShown())
        present();
}

// An unmatched call is ignored, so the depth never goes negative. While outer work remains shown,
// the label keeps the inner call's text.
void BusyIndicator::off() {
    if (depth_ == 0)
        return;
    --depth_;
    if (!isShown())
        conceal();
}

// With depth 2 the mark is 2, so the indicator hides. A further on() makes 3 > 2 and shows it, and
// its off() hides it again. back() then compares 2 with 0 and shows the outer work once more.
// Marks may nest.
void BusyIndicator::setAside() {
    setAsideAt_.append(depth_);
    conceal();
}

void BusyIndicator::back() {
    if (setAsideAt_.isEmpty())
        return;
    setAsideAt_.removeLast();
    if (isShown())
        present();
}

// Only the latest mark counts; without one, a depth above zero is enough.
bool BusyIndicator::isShown() const {
    return depth_ > (setAsideAt_.isEmpty() ? 0 : setAsideAt_.last());
}

void BusyIndicator::present() {
    // on() may present an indicator already shown. Override cursors stack, so a second push would
    // outlive the single restore in conceal().
    if (!holding_) {
        qApp->installEventFilter(this);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        holding_ = true;
    }
    // The text may have changed width, so the size is settled before centring.
    window_->adjustSize();
    QWidget* anchor =
        mainWindow() ? static_cast<QWidget*>(mainWindow()) : QApplication::activeWindow();
    QRect area = anchor ? anchor->frameGeometry()
                        : (QGuiApplication::primaryScreen()
                               ? QGuiApplication::primaryScreen()->availableGeometry()
                               : QRect(0, 0, 800, 600));
    // Centres by subtracting midpoints: in the 800x600 fallback (centre 399,299) a 260x100 window
    // (centre 129,49) lands at 270,250.
    window_->move(area.center() - window_->rect().center());
    window_->show();
    window_->raise();
    window_->repaint();
    // Paint now: the call that follows blocks the event loop. User input stays
    // queued (and is swallowed by the filter when it arrives).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// May be called when already hidden: holding_ keeps the cursor from being restored twice.
void BusyIndicator::conceal() {
    if (holding_) {
        qApp->removeEventFilter(this);
        QGuiApplication::restoreOverrideCursor();
        holding_ = false;
    }
    if (window_)
        window_->hide();
}

// Installed on the application, so it sees events for every object of the GUI thread. Returning
// true drops the event for good; painting and timers pass through.
bool BusyIndicator::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        // A modal dialog opened during the work (an error box) takes input as usual.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && (w == modal || modal->isAncestorOf(w)))
                return false;
            // Input reaches the native window before its widgets, so the dialog's own QWindow must
            // pass as well.
            if (auto* win = qobject_cast<QWindow*>(watched); win && modal->windowHandle() == win)
                return false;
        }
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace eventos::widgets
