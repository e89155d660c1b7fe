// LoadBPL and the main window's entry: real modules loaded from build/lib,
// their modal screens driven as a user would.
#include "testsupport.h"

#include "platform/client/abort.h"
#include "platform/dataset/dataset.h"
#include "platform/host/mainwindow.h"
#include "platform/host/moduleloader.h"
#include "platform/widgets/app.h"
#include "platform/widgets/qtui.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

using eventos::client::SilentAbort;
using eventos::dataset::DataSet;
using eventos::dataset::FieldDef;
using eventos::host::LoadBPL;
using eventos::testing::UiScope;
using eventos::testing::whenModal;

namespace {

class Loader : public ::testing::Test {
  protected:
    void SetUp() override {
        eventos::testing::app();
        qunsetenv("EVENTOS_MODULE_DIR");
    }
    void TearDown() override { qunsetenv("EVENTOS_MODULE_DIR"); }
};

struct NameCase {
    const char* code;
    const char* module;
};

TEST_F(Loader, ModuleNameOfACode) {
    const NameCase cases[] = {
        {"ORE03300", "Pkg_ORE03300"},
        {"ore03300", "Pkg_ORE03300"},
        {"ORE03302", "ORE03302"},
        {"ORE00610", "ORE00610"},
        {" ORE00610 ", "ORE00610"},
        {"../lib/ORE03302", ""},
        {"a/b", ""},
        {"", ""},
        {"x;rm -rf", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromLatin1(c.module),
                  eventos::host::moduleNameForCode(QString::fromLatin1(c.code)))
            << c.code;
}

TEST_F(Loader, ModulesComeFromTheLibFolderBesideTheBinaryUnlessOverridden) {
    EXPECT_EQ(QDir::cleanPath(QStringLiteral(EVENTOS_BINARY_DIR "/lib")),
              eventos::host::moduleDirectory());
    qputenv("EVENTOS_MODULE_DIR", "/opt/eventos/modulos");
    EXPECT_EQ(QStringLiteral("/opt/eventos/modulos"), eventos::host::moduleDirectory());
}

TEST_F(Loader, Ore03302ShowsTheBudgetKeyAndReturnsWhenClosed) {
    UiScope scope;
    QStringList shown;
    bool stillOpenWhenRead = false;
    whenModal([&](QWidget* w) {
        stillOpenWhenRead = w->isVisible();
        EXPECT_EQ(QStringLiteral("Parâmetros do Orçamento Padrão"), w->windowTitle());
        for (const char* name : {"edtCdFilial", "edtNrOrcamento", "edtNrSeq"}) {
            auto* e = w->findChild<QLineEdit*>(QLatin1String(name));
            EXPECT_NE(nullptr, e) << name;
            if (e) {
                shown << e->text();
                EXPECT_TRUE(e->isReadOnly()) << name;
            }
        }
        auto* close = w->findChild<QPushButton*>(QStringLiteral("btnFechar"));
        ASSERT_NE(nullptr, close);
        QTest::mouseClick(close, Qt::LeftButton);
    });
    LoadBPL(QStringLiteral("ORE03302"),
            {QStringLiteral("0001"), QStringLiteral("0000000042"), QStringLiteral("00")});
    EXPECT_TRUE(stillOpenWhenRead);
    EXPECT_EQ(
        (QStringList{QStringLiteral("0001"), QStringLiteral("0000000042"), QStringLiteral("00")}),
        shown);
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
    EXPECT_TRUE(scope.ui.errors.isEmpty()) << scope.ui.errors.join('\n').toStdString();
}

struct Ore00610Case {
    const char* name;
    QList<QStringList> rows; // CDARVPROD, NMPRODUTO
};

class Ore00610 : public Loader, public ::testing::WithParamInterface<Ore00610Case> {};

TEST_P(Ore00610, ListsTheVisibleFieldsUnderTheMessageAndEnterCloses) {
    UiScope scope;
    DataSet list(
        QStringLiteral("cdsPrecoZero"),
        {FieldDef::string(QStringLiteral("CDARVPROD"), 20, QStringLiteral("Código")),
         FieldDef::string(QStringLiteral("NMPRODUTO"), 50, QStringLiteral("Nome do Produto")),
         FieldDef::string(QStringLiteral("CDPRODUTO"), 10).asHidden()});
    list.createDataSet();
    for (const QStringList& r : GetParam().rows) {
        list.append();
        list.fieldByName(QStringLiteral("CDARVPROD")).setAsString(r[0]);
        list.fieldByName(QStringLiteral("NMPRODUTO")).setAsString(r[1]);
        list.fieldByName(QStringLiteral("CDPRODUTO")).setAsString(QStringLiteral("P") + r[0]);
        list.post();
    }
    const QString message = QStringLiteral(
        "Existem produtos fora da data de validade ou sem valor cadastrado na tabela de preço "
        "base informada.");

    QString heading;
    QStringList titles;
    QList<QStringList> cells;
    whenModal([&](QWidget* w) {
        auto* lbl = w->findChild<QLabel*>(QStringLiteral("lblMensagem"));
        auto* grid = w->findChild<QTableWidget*>(QStringLiteral("grdLista"));
        ASSERT_NE(nullptr, lbl);
        ASSERT_NE(nullptr, grid);
        heading = lbl->text();
        for (int c = 0; c < grid->columnCount(); ++c)
            titles << grid->horizontalHeaderItem(c)->text();
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < grid->columnCount(); ++c)
                row << grid->item(r, c)->text();
            cells << row;
        }
        EXPECT_EQ(QAbstractItemView::NoEditTriggers, grid->editTriggers());
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
    });
    LoadBPL(QStringLiteral("ORE00610"),
            {QVariant::fromValue(qulonglong(reinterpret_cast<quintptr>(&list))), message});
    EXPECT_EQ(message, heading);
    EXPECT_EQ((QStringList{QStringLiteral("Código"), QStringLiteral("Nome do Produto")}), titles);
    EXPECT_EQ(GetParam().rows, cells);
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
    // The caller's list is untouched.
    EXPECT_EQ(GetParam().rows.size(), list.recordCount());
    EXPECT_TRUE(scope.ui.errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Ore00610,
    ::testing::Values(
        Ore00610Case{"empty", {}},
        Ore00610Case{"one", {{QStringLiteral("01.02.003"), QStringLiteral("Refrigerante lata")}}},
        Ore00610Case{"three",
                     {{QStringLiteral("01.02.003"), QStringLiteral("Refrigerante lata")},
                      {QStringLiteral("01.05.010"), QStringLiteral("Salgado frito")},
                      {QStringLiteral("02.01.001"), QStringLiteral("Garçom")}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MissingCase {
    const char* code;
    const char* error;
};

TEST_F(Loader, MissingModuleOrEntryShowsPortugueseErrorAndAbortsSilently) {
    const MissingCase cases[] = {
        {"ORE99999", "Módulo ORE99999 não encontrado."},
        {"../lib/ORE03302", "Módulo ../lib/ORE03302 não encontrado."},
        // A library that is there but is no screen module.
        {"eventos_client", "Módulo eventos_client não encontrado: falta o ponto de entrada "
                           "RunScreen."},
    };
    for (const auto& c : cases) {
        UiScope scope;
        EXPECT_THROW(LoadBPL(QString::fromLatin1(c.code), {}), SilentAbort) << c.code;
        EXPECT_EQ(QStringList{QString::fromUtf8(c.error)}, scope.ui.errors) << c.code;
    }
}

TEST_F(Loader, ModuleFolderOverrideIsHonoured) {
    QTemporaryDir empty;
    qputenv("EVENTOS_MODULE_DIR", empty.path().toLocal8Bit());
    UiScope scope;
    EXPECT_THROW(LoadBPL(QStringLiteral("ORE00610"), {}), SilentAbort);
    EXPECT_EQ(QStringList{QStringLiteral("Módulo ORE00610 não encontrado.")}, scope.ui.errors);
}

TEST_F(Loader, MenuEntryOpensTheStandardBudgetScreenAndReportsAMissingModule) {
    QTemporaryDir empty;
    qputenv("EVENTOS_MODULE_DIR", empty.path().toLocal8Bit());
    UiScope scope;
    eventos::host::MainWindow window;
    ASSERT_NE(nullptr, window.mdiArea());
    EXPECT_EQ(window.mdiArea(), window.centralWidget());
    auto* entry = window.findChild<QAction*>(QStringLiteral("mnuLancPadrao"));
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(QStringLiteral("Lançamento do Orçamento Padrão"), entry->text());
    entry->trigger(); // no exception may leave a menu action
    EXPECT_EQ(QStringList{QStringLiteral("Módulo ORE03300 não encontrado.")}, scope.ui.errors);
}

// The road the host wires at start: the Qt UI services with LoadBPL as their
// screen loader, installed as the services in force.
class QtUiLoader : public Loader {
  protected:
    void SetUp() override {
        Loader::SetUp();
        qtUi.setScreenLoader(&eventos::host::LoadBPL);
        eventos::client::setUi(&qtUi);
    }
    void TearDown() override {
        eventos::client::setUi(nullptr);
        Loader::TearDown();
    }
    eventos::widgets::QtUi qtUi;
};

TEST_F(QtUiLoader, ScreenOpenedThroughTheUiServicesOverTheMainWindow) {
    eventos::host::MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QString branch;
    QWidget* parent = nullptr;
    whenModal([&](QWidget* w) {
        parent = w->parentWidget();
        if (auto* e = w->findChild<QLineEdit*>(QStringLiteral("edtCdFilial")))
            branch = e->text();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    eventos::client::ui().loadBPL(
        QStringLiteral("ORE03302"),
        {QStringLiteral("0003"), QStringLiteral("0000000001"), QStringLiteral("00")});
    EXPECT_EQ(QStringLiteral("0003"), branch);
    EXPECT_EQ(&window, parent);
}

TEST_F(QtUiLoader, MissingModuleShowsAnErrorBoxThenAbortsSilently) {
    QString text;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(nullptr, box);
        text = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_THROW(eventos::client::ui().loadBPL(QStringLiteral("ORE12345"), {}), SilentAbort);
    EXPECT_EQ(QStringLiteral("Módulo ORE12345 não encontrado."), text);
}

// The menu entry with the real module: Pkg_ORE03300's IniProc opens its screen
// as a child of the MDI area, without asking the user anything.
TEST_F(QtUiLoader, MenuEntryOpensTheScreenInTheMdiArea) {
    // Built with the host; a missing module is a broken build, not a reason to skip.
    ASSERT_TRUE(
        QFile::exists(eventos::host::moduleDirectory() + QStringLiteral("/libPkg_ORE03300.so")))
        << "Pkg_ORE03300 is not built";
    eventos::host::MainWindow window;
    eventos::widgets::setMainWindow(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* entry = window.findChild<QAction*>(QStringLiteral("mnuLancPadrao"));
    ASSERT_NE(nullptr, entry);
    // What the screen asks or reports while it opens is the screen's own
    // behaviour, tested with the screen; here such a dialog is only named and
    // closed, so the host's part can be checked without a user.
    QStringList screenDialogs;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&screenDialogs] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            screenDialogs << (box ? box->text() : w->windowTitle());
            w->close();
        }
    });
    watchdog.start(200);
    entry->trigger();
    QApplication::processEvents();
    ASSERT_EQ(1, window.mdiArea()->subWindowList().size());
    EXPECT_EQ(QStringLiteral("Lançamento do Orçamento Padrão"),
              window.mdiArea()->subWindowList().constFirst()->windowTitle());
    EXPECT_TRUE(window.mdiArea()->subWindowList().constFirst()->isVisible());
    EXPECT_EQ(window.mdiArea()->subWindowList().constFirst(), window.mdiArea()->activeSubWindow());
    window.mdiArea()->closeAllSubWindows();
    // The screen goes once its close has run (and any question it asks on the
    // way has been answered by the watchdog).
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window.mdiArea()->subWindowList().isEmpty(); }, 10000));
    watchdog.stop();
    if (!screenDialogs.isEmpty())
        std::cerr << "note: the screen showed: " << screenDialogs.join(" | ").toStdString() << "\n";
    eventos::widgets::setMainWindow(nullptr);
}

// A screen that keeps unsaved work refuses to close.
class RefusingScreen : public QWidget {
  public:
    bool refuse = true;

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (refuse)
            event->ignore();
        else
            QWidget::closeEvent(event);
    }
};

TEST_F(Loader, MainWindowStaysWhileAScreenRefusesToClose) {
    eventos::host::MainWindow window;
    window.show();
    auto* screen = new RefusingScreen;
    window.mdiArea()->addSubWindow(screen)->show();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    screen->refuse = false;
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

} // namespace
