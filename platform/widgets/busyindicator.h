#pragma once
// The busy animation shown during a blocking call: a frameless top-level
// "Aguarde..." window, the wait cursor, and user input to every other window
// held off (keys, mouse, wheel and shortcuts are swallowed). Nests: only the
// outermost off() hides it.
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class QLabel;

namespace eventos::widgets {

class BusyIndicator : public QObject {
    Q_OBJECT
  public:
    explicit BusyIndicator(QObject* parent = nullptr);
    ~BusyIndicator() override;

    // kind 1: saving, 6: loading (other kinds: a general text).
    void on(int kind);
    void off();
    int depth() const { return depth_; }
    bool isActive() const { return depth_ > 0; }
    // A dialog is up: the window goes away and the input comes back, the
    // depth stays. on() from then on shows it again until its off(); back()
    // undoes the last setAside(). They pair and nest.
    void setAside();
    void back();
    // The window is meant to be on the screen.
    bool isShown() const;
    // The indicator window (nullptr before the first on()).
    QWidget* window() const { return window_; }
    // Text shown under "Aguarde..." for a kind.
    static QString textForKind(int kind);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void present();
    void conceal();
    int depth_ = 0;
    QList<int> setAsideAt_; // the depth at each dialog still up
    bool holding_ = false;  // the input filter and the wait cursor are in place
    QPointer<QWidget> window_;
    QLabel* label_ = nullptr;
    QLabel* animation_ = nullptr;
    int frame_ = 0;
};

} // namespace eventos::widgets
