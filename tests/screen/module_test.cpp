// The module as the host loads it: its exported entry points by name.
#include "platform/dataset/dataset.h"
#include "platform/host/module_abi.h"
#include "tests/screen/screen_support.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The library handle is a function-local static, so the tests share one QLibrary. Each test still
// calls load() itself, which returns true when the library is already loaded, so any test can also
// run alone.
QLibrary& module() {
    static QLibrary lib(QStringLiteral(EVENTOS_BINARY_DIR "/lib/libPkg_ORE03300.so"));
    return lib;
}

// Counts a screen only if it is visible and a window of its own; a form placed inside an MDI area
// is not a top-level widget and would be missed.
QList<QWidget*> screens() {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmLancPadrao") && w->isVisible())
            found << w;
    return found;
}

} // namespace

TEST(Module, ExportsEveryEntryPoint) {
    eventos::testing::app();
    ASSERT_TRUE(module().load()) << module().errorString().toStdString();
    // resolve() returns null for a missing symbol. EXPECT instead of ASSERT lets one run name
    // every absent entry point.
    for (const char* symbol :
         {"IniProc", "CriaLancamento", "CriaFiltroOrcPadrao", "CriaErroProd", "RunScreen"})
        EXPECT_NE(nullptr, module().resolve(symbol)) << symbol;
}

TEST(Module, EntryPointsOpenOneScreenUntilItIsClosed) {
    eventos::testing::app();
    ASSERT_TRUE(module().load());
    // resolve() gives an untyped pointer, so the compiler cannot check that the cast matches the
    // exported function's real signature.
    auto iniProc = reinterpret_cast<IniProcFn>(module().resolve("IniProc"));
    auto criaLancamento = reinterpret_cast<CriaLancamentoFn>(module().resolve("CriaLancamento"));
    iniProc();
    criaLancamento();
    ASSERT_EQ(1, screens().size());
    QWidget* first = screens().first();
    first->close();
    // Qt holds deferred deletions until an event loop runs; this test runs none, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screens().isEmpty());
    criaLancamento();
    ASSERT_EQ(1, screens().size());
    screens().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Module, CriaErroProdShowsTheCallersListAndHeading) {
    eventos::testing::app();
    ASSERT_TRUE(module().load());
    auto criaErroProd = reinterpret_cast<CriaErroProdFn>(module().resolve("CriaErroProd"));
    eventos::dataset::DataSet list(
        QStringLiteral("cdsMaoObraZero"),
        {eventos::dataset::FieldDef::string("CDARVPROD", 20, QStringLiteral("Mão de Obra"))});
    list.createDataSet();
    const QString heading = QStringLiteral("Existe mão de obra sem valor.");
    QString shown;
    // Registered before the call below because a modal dialog blocks its caller. If memInforma is
    // not found, shown stays empty and the comparison with the heading fails.
    eventos::testing::whenModal([&](QWidget* w) {
        if (auto* memo = w->findChild<QPlainTextEdit*>(QStringLiteral("memInforma")))
            shown = memo->toPlainText();
        QTest::keyClick(w, Qt::Key_Return);
    });
    criaErroProd(&list, &heading);
    EXPECT_EQ(heading, shown);
}
