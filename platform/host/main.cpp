// eventos: the host application. Reads its settings, opens the lookup
// connection, installs the Qt UI services with the screen loader and shows the
// main window; --open and --screenshot drive it without a user.
#include "platform/client/abort.h"
#include "platform/client/uiservices.h"
#include "platform/host/hostoptions.h"
#include "platform/host/lookupdb.h"
#include "platform/host/mainwindow.h"
#include "platform/host/module_abi.h"
#include "platform/host/moduleloader.h"
#include "platform/widgets/app.h"
#include "platform/widgets/qtui.h"

#include <QApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

void printErr(const QString& text) {
    std::fprintf(stderr, "eventos: %s\n", text.toLocal8Bit().constData());
}

// Waits until the opening of the screens is over (or a modal screen stands
// waiting for the user) and the event loop has had time to lay out and paint,
// then saves the picture and ends the program.
void takeScreenshotWhenSettled(eventos::host::MainWindow* window, const QString& file,
                               const bool* opened, int settleMs) {
    QTimer::singleShot(settleMs, window, [=] {
        if (!*opened && !QApplication::activeModalWidget()) {
            takeScreenshotWhenSettled(window, file, opened, 100);
            return;
        }
        const bool saved = window->picture().save(file, "PNG");
        if (!saved)
            printErr(QStringLiteral("não foi possível salvar a imagem em %1.").arg(file));
        else
            std::printf(
                "eventos: imagem salva em %s; janelas: %s\n", file.toLocal8Bit().constData(),
                window->openWindowTitles().join(QStringLiteral(", ")).toLocal8Bit().constData());
        if (QApplication::activeModalWidget()) {
            // A modal screen runs its own event loop; leaving through it would
            // resume the screen's code, so end here.
            std::fflush(nullptr);
            std::_Exit(saved ? 0 : 1);
        }
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

// The lookup connection of the options; the Portuguese error, "" when open.
QString openLookup(const eventos::host::HostOptions& options) {
    try {
        QString err;
        auto url = eventos::dataset::parseDatabaseUrl(options.databaseUrl, &err,
                                                      eventos::dataset::PasswordInUrl::Accepted);
        if (!url)
            throw std::runtime_error(err.toStdString());
        if (url->password.isEmpty())
            url->password = options.databasePassword;
        eventos::host::openLookupConnection(*url);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// --pdf writes a file and needs no display: Qt is started on its offscreen
// platform unless the caller chose one.
bool writesPdf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--pdf") == 0 || std::strncmp(argv[i], "--pdf=", 6) == 0)
            return true;
    return false;
}

// The budget's PDF through the screen module, with no window and no dialog:
// what goes wrong is told on stderr (the client library's console services).
int writePdf(const eventos::host::HostOptions& o) {
    // The names of the branch and of the totalisation groups come from the
    // lookup database; without it the printout shows their codes.
    if (const QString error = openLookup(o); !error.isEmpty())
        printErr(QStringLiteral("aviso: %1 O PDF mostra só os códigos da filial e dos grupos.")
                     .arg(error));
    int rc = 1;
    eventos::client::guard([&] {
        const auto write = reinterpret_cast<GravaOrcamentoPdfFn>(
            eventos::host::resolveModuleSymbol(QStringLiteral("ORE03300"), "GravaOrcamentoPdf"));
        rc = write(&o.pdfFile, &o.pdfBranch, &o.pdfNumber);
    });
    eventos::host::closeLookupConnection();
    if (rc == 0)
        std::printf("eventos: orçamento %s/%s gravado em %s\n",
                    o.pdfBranch.toLocal8Bit().constData(), o.pdfNumber.toLocal8Bit().constData(),
                    o.pdfFile.toLocal8Bit().constData());
    return rc;
}

bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
            std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0)
            return true;
    return false;
}

// Settings file, environment and command line, in that order.
eventos::host::OptionsResult resolve(const QStringList& arguments) {
    QCoreApplication::setOrganizationName(QStringLiteral("eventos"));
    QCoreApplication::setApplicationName(QStringLiteral("eventos"));
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("eventos"),
                       QStringLiteral("eventos"));
    return eventos::host::resolveOptions(settings, arguments,
                                         QProcessEnvironment::systemEnvironment());
}

// The help and the version are read in a terminal, often one without a
// display, where the graphical application cannot even start.
int printHelp(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    const auto resolved = resolve(core.arguments());
    if (!resolved.ok()) {
        printErr(resolved.error);
        return 2;
    }
    if (resolved.options.showVersion && !resolved.options.showHelp)
        std::printf("eventos %s\n", EVENTOS_VERSION);
    else
        std::fputs(resolved.helpText.toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (asksForHelp(argc, argv))
        return printHelp(argc, argv);
    if (writesPdf(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt's own dialogs (print preview, printer, file) speak the office's language.
    QTranslator qtPortuguese;
    if (qtPortuguese.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtPortuguese);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("eventos"),
                       QStringLiteral("eventos"));
    const auto resolved = resolve(app.arguments());
    if (!resolved.ok()) {
        printErr(resolved.error);
        return 2;
    }
    if (resolved.options.showHelp) {
        std::fputs(resolved.helpText.toLocal8Bit().constData(), stdout);
        return 0;
    }
    const eventos::host::HostOptions& options = resolved.options;
    if (eventos::host::settingsExposeSecrets(settings))
        printErr(QStringLiteral("aviso: %1 guarda senha ou token e outros usuários podem lê-lo; "
                                "use chmod 600 %1.")
                     .arg(settings.fileName()));
    eventos::host::applyToSession(options);
    for (const eventos::client::ServerAddress& server : options.servers)
        if (!eventos::host::isLoopbackHost(server.host) && options.accessToken.isEmpty())
            printErr(QStringLiteral("aviso: servidor %1 fora desta máquina e nenhum token de "
                                    "acesso configurado (EVENTOS_TOKEN ou server/token).")
                         .arg(server.host));

    if (!options.pdfFile.isEmpty())
        return writePdf(options);

    eventos::widgets::QtUi ui;
    ui.setScreenLoader(&eventos::host::LoadBPL);
    eventos::client::setUi(&ui);

    eventos::host::MainWindow window;
    eventos::widgets::setMainWindow(&window);
    // A picture shows a fresh start, whatever the last run left.
    if (options.screenshotFile.isEmpty()) {
        window.setStateFile(eventos::host::MainWindow::defaultStateFile());
        window.restoreWindowState();
    }

    const QString lookupError = openLookup(options);
    if (!lookupError.isEmpty())
        printErr(lookupError);

    window.show();

    bool opened = false;
    QTimer::singleShot(0, &window, [&] {
        // Without the lookup database the screens cannot check a code; say so
        // once, then let the user work with what does not need it.
        if (!lookupError.isEmpty() && options.screenshotFile.isEmpty())
            eventos::client::guard([&] { eventos::client::ui().showError(lookupError); });
        for (const QString& code : options.openCodes)
            window.openScreen(code);
        opened = true;
    });
    if (!options.screenshotFile.isEmpty())
        takeScreenshotWhenSettled(&window, options.screenshotFile, &opened, 800);

    const int rc = app.exec();
    eventos::client::setUi(nullptr);
    eventos::host::closeLookupConnection();
    return rc;
}
