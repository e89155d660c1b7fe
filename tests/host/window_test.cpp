// The main window's size and place: large enough for the screen at the first
// start, then as the user left it, kept in a state file of its own.
#include "testsupport.h"

#include "platform/host/mainwindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using eventos::host::MainWindow;

namespace {

// The state file lies two folders deep in an empty temporary folder, so a window that saves has to
// create those folders itself.
class WindowState : public ::testing::Test {
  protected:
    // The application comes first: neither a widget nor primaryScreen() works without it.
    void SetUp() override {
        eventos::testing::app();
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("config/eventos/estado.ini"));
    }
    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    QTemporaryDir dir;
    QString file;
};

// A sub-window that refuses to close, as a screen with unsaved work does.
class StubbornScreen : public QWidget {
  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

// The expected sizes are nine tenths of the screen, capped at 1280x800. For 1366x768 that is
// 1229.4 by 691.2, so 1229x691; for 1920x1080 it would be 1728x972, so the cap applies.
TEST(WindowFirstStart, LargeEnoughForTheScreenAndNeverLargerThanIt) {
    struct {
        QSize available, expected;
    } cases[] = {
        {.available = {1600, 1000}, .expected = {1280, 800}},
        {.available = {1920, 1080}, .expected = {1280, 800}},
        {.available = {1280, 800}, .expected = {1152, 720}},
        {.available = {1366, 768}, .expected = {1229, 691}},
        {.available = {800, 600}, .expected = {720, 540}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, MainWindow::firstStartSize(c.available))
            << c.available.width() << "x" << c.available.height();
}

TEST_F(WindowState, TheFirstStartFillsMostOfTheScreenCentred) {
    MainWindow w;
    w.setStateFile(file);
    w.restoreWindowState();
    EXPECT_EQ(MainWindow::firstStartSize(available().size()), w.size());
    EXPECT_TRUE(available().contains(w.frameGeometry())) << "not within the screen";
    // One pixel is allowed because centring an odd remainder has to round.
    EXPECT_LE(std::abs(w.geometry().center().x() - available().center().x()), 1);
}

TEST_F(WindowState, TheGeometryOfTheLastRunComesBack) {
    const QRect left(available().topLeft() + QPoint(30, 20), QSize(640, 420));
    {
        MainWindow w;
        w.setStateFile(file);
        w.restoreWindowState();
        w.show();
        w.setGeometry(left);
        // Closing is what saves the state; nothing here calls saveWindowState(). The block then
        // destroys this window before the second one reads the file.
        ASSERT_TRUE(w.close());
    }
    ASSERT_TRUE(QFile::exists(file));
    MainWindow again;
    again.setStateFile(file);
    again.restoreWindowState();
    EXPECT_EQ(left.size(), again.size());
    // Compares geometry(), which leaves out the frame, because setGeometry() placed the window by
    // the same measure.
    EXPECT_EQ(left.topLeft(), again.geometry().topLeft());
}

TEST_F(WindowState, AMaximizedWindowComesBackMaximized) {
    {
        MainWindow w;
        w.setStateFile(file);
        w.showMaximized();
        ASSERT_TRUE(w.close());
    }
    MainWindow again;
    again.setStateFile(file);
    again.restoreWindowState();
    // Masked, since windowState() is a set of flags and others may be on as well.
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

TEST_F(WindowState, AnUnreadableStateGivesTheFirstStartSize) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        // QSettings writes its values at the latest when destroyed, so the block puts the bad
        // geometry on disk before the window reads it.
        QSettings state(file, QSettings::IniFormat);
        state.setValue(QStringLiteral("janela/geometria"), QByteArray("não é uma geometria"));
    }
    MainWindow w;
    w.setStateFile(file);
    // A size that is plainly not the first-start size, so the check proves that the restore set
    // it.
    w.resize(300, 200);
    w.restoreWindowState();
    EXPECT_EQ(MainWindow::firstStartSize(available().size()), w.size());
}

TEST_F(WindowState, AWindowThatStaysOpenKeepsNothingAndNoFileKeepsNothing) {
    {
        MainWindow w;
        w.setStateFile(file);
        w.show();
        auto* sub = w.mdiArea()->addSubWindow(new StubbornScreen);
        sub->show();
        // The sub-window ignores its close event, so the main window stays open and must not have
        // written the file.
        EXPECT_FALSE(w.close());
        EXPECT_FALSE(QFile::exists(file));
    }
    // Without setStateFile() there is nowhere to write, which saveWindowState() reports as false.
    MainWindow none;
    EXPECT_TRUE(none.stateFile().isEmpty());
    EXPECT_FALSE(none.saveWindowState());
}

TEST_F(WindowState, TheStateFileLivesInTheUsersConfigFolder) {
    // The environment belongs to the whole process, so the old value is put back for later tests.
    // isNull() tells a variable that was not set from one set to an empty value.
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("xdg")).toLocal8Bit());
    EXPECT_EQ(dir.filePath(QStringLiteral("xdg/eventos/estado.ini")),
              MainWindow::defaultStateFile());
    if (before.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", before);
}
