#pragma once
// Entering and leaving a panel as a whole (the branch panel of the screen).
//
// Qt reports a focus change to the application only after the new control has
// had its focus-in, so a control outside the panel would react before the
// panel was left (the list grid would ask for the filter of the old branch).
// The watcher sees the focus-in first and runs the panel's exit before it; an
// exit that fails (MensErro, silent abort) keeps the user in the panel and the
// control outside never gets the focus-in; an enter that fails keeps the user
// out of it, in the control the focus came from.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTabWidget;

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
    QPointer<QWidget> lastOutside_; // the control of the screen focused last, outside the panel
    std::function<void()> onEnter_;
    std::function<void()> onExit_;
    bool inside_ = false;
    bool running_ = false;
};

// Hiding the page that holds the focus (another page shown) makes Qt move the
// focus to the next control of the whole window, which wraps around to the
// branch edit: entering it would close the list. The keeper parks the focus
// on the tab bar first; the page control then gives the new page the focus.
class PageFocusKeeper : public QObject {
    Q_OBJECT
  public:
    // Watches every page of tabs; owned by tabs.
    explicit PageFocusKeeper(QTabWidget* tabs);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QTabWidget> tabs_;
};

} // namespace eventos::screen
