#pragma once
// Entering and leaving a panel as a whole (the branch panel of the screen).
//
// Qt reports a focus change to the application only after the new control has
// had its focus-in, so a control outside the panel would react before the
// panel was left (the list grid would ask for the filter of the old branch).
// The watcher sees the focus-in first and runs the panel's exit before it; an
// exit that fails (MensErro, silent abort) keeps the user in the panel and the
// control outside never gets the focus-in.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace eventos::screen {

class PanelFocusWatcher : public QObject {
    Q_OBJECT
public:
    // screen: only moves between controls of this window count; focus going to
    // a dialog or another window neither leaves nor enters the panel.
    PanelFocusWatcher(QWidget* panel, QWidget* screen, std::function<void()> onEnter,
                      std::function<void()> onExit);
    ~PanelFocusWatcher() override;

    bool inside() const { return inside_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> panel_;
    QPointer<QWidget> screen_;
    std::function<void()> onEnter_;
    std::function<void()> onExit_;
    bool inside_ = false;
    bool running_ = false;
};

}  // namespace eventos::screen
