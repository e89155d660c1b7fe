#pragma once
// The host's main window: an MDI area that parents the screens and the menu
// that opens them.
#include <QMainWindow>
#include <QStringList>

class QMdiArea;

namespace eventos::host {

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return mdiArea_; }

    // Opens a screen by its code: "ORE03300" through its module's IniProc,
    // any other through LoadBPL without parameters. Errors are shown, never
    // thrown; returns whether the screen opened.
    bool openScreen(const QString& code);

    // The main window as it shows, with any dialog standing over it painted in.
    QImage picture() const;
    // Titles of the screens in the MDI area and of the dialogs standing over
    // the window, in that order (what picture() shows).
    QStringList openWindowTitles() const;

  protected:
    // The screens close first and may refuse (unsaved work); the window only
    // closes when every one of them did.
    void closeEvent(QCloseEvent* event) override;

  private:
    QMdiArea* mdiArea_;
};

} // namespace eventos::host
