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

    // --- size and place between runs ----------------------------------------
    // The window keeps its geometry in a state file of its own, so that the
    // settings file stays as its owner wrote it: <config>/eventos/estado.ini
    // (XDG_CONFIG_HOME or ~/.config).
    static QString defaultStateFile();
    // "" (the default): nothing is read or kept.
    void setStateFile(const QString& path) { stateFile_ = path; }
    QString stateFile() const { return stateFile_; }
    // The geometry of the last run (kept inside the screens there are now);
    // without one, or with an unreadable one, the first-start size centred.
    void restoreWindowState();
    // Writes the geometry (maximized included) to the state file; false when
    // it could not be written.
    bool saveWindowState() const;
    // First start: 1280x800, each side at most 90% of the screen's free area.
    static QSize firstStartSize(const QSize& available);

  protected:
    // The screens close first and may refuse (unsaved work); the window only
    // closes when every one of them did, and then keeps its geometry.
    void closeEvent(QCloseEvent* event) override;

  private:
    void placeForFirstStart();
    QMdiArea* mdiArea_;
    QString stateFile_;
};

} // namespace eventos::host
