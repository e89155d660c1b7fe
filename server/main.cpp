// eventos-server: the application server ORE03300.rdmLancPadrao.
//
//   eventos-server --listen 127.0.0.1:PORT --database sqlite:PATH [--demo]
//   eventos-server --listen HOST:PORT --database postgresql://USER@HOST:PORT/DB
//
// The access token comes from EVENTOS_SERVER_TOKEN or the "token" key of the
// file given with --config, never from the command line (which every user of
// the machine can read), and it is never printed.
#include "server/rpc/http_server.h"
#include "server/rpc/registry.h"
#include "server/storage/demo.h"
#include "server/storage/schema.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

using namespace eventos::server;

namespace {

void usage() {
    std::fprintf(stderr, "uso: eventos-server --listen HOST:PORTA --database sqlite:ARQUIVO|"
                         "postgresql://USUARIO@MAQUINA:PORTA/BANCO [--demo] [--config ARQUIVO.ini] "
                         "[--threads N] [--max-body-bytes N]\n");
}

[[noreturn]] void die(const QString& message) {
    std::fprintf(stderr, "eventos-server: %s\n", qPrintable(message));
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    // Signals are taken by one thread with sigwait; every other thread
    // (including httplib's workers) inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();

    ServerOptions options;
    QString listen = QStringLiteral("127.0.0.1:8300");
    QString databaseUrl;
    QString configFile;
    bool demo = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                usage();
                die(QStringLiteral("falta o valor de %1").arg(a));
            }
            return args[++i];
        };
        if (a == QLatin1String("--listen"))
            listen = value();
        else if (a == QLatin1String("--database"))
            databaseUrl = value();
        else if (a == QLatin1String("--demo"))
            demo = true;
        else if (a == QLatin1String("--config"))
            configFile = value();
        else if (a == QLatin1String("--threads"))
            options.threads = value().toInt();
        else if (a == QLatin1String("--max-body-bytes"))
            options.maxBodyBytes = value().toULongLong();
        else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            usage();
            return 0;
        } else {
            usage();
            die(QStringLiteral("opção desconhecida: %1").arg(a));
        }
    }
    if (databaseUrl.isEmpty()) {
        usage();
        die(QStringLiteral("informe o banco de dados com --database"));
    }
    const int colon = listen.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    options.host = colon > 0 ? listen.left(colon) : QString();
    options.port = colon > 0 ? listen.mid(colon + 1).toInt(&portOk) : 0;
    if (options.host.isEmpty() || !portOk || options.port < 0 || options.port > 65535)
        die(QStringLiteral("endereço inválido em --listen: %1 (use MAQUINA:PORTA)").arg(listen));
    if (options.threads < 1 || options.threads > 1024)
        die(QStringLiteral("--threads deve estar entre 1 e 1024"));
    if (options.maxBodyBytes < 1024)
        die(QStringLiteral("--max-body-bytes deve ser pelo menos 1024"));

    QString error;
    options.database = DatabaseConfig::parse(databaseUrl, &error);
    if (!error.isEmpty())
        die(error);

    options.accessToken = qEnvironmentVariable("EVENTOS_SERVER_TOKEN");
    if (!configFile.isEmpty()) {
        QSettings settings(configFile, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError)
            die(QStringLiteral("não foi possível ler %1").arg(configFile));
        if (options.accessToken.isEmpty())
            options.accessToken = settings.value(QStringLiteral("servidor/token")).toString();
    }

    try {
        Db db(options.database);
        migrate(db);
        if (demo) {
            if (isDatabaseEmpty(db)) {
                loadDemoData(db);
                std::printf("eventos-server: dados de demonstração carregados\n");
            } else {
                std::printf(
                    "eventos-server: o banco já tem dados; a demonstração não foi carregada\n");
            }
        }
    } catch (const DbError& e) {
        die(QStringLiteral("banco de dados: %1").arg(e.text()));
    }

    MethodRegistry registry;
    registerAllMethods(registry);
    HttpServer server(registry, options);
    int port = 0;
    try {
        port = server.bind();
    } catch (const std::exception& e) {
        die(QString::fromUtf8(e.what()));
    }

    std::atomic<bool> finished{false};
    std::thread signalThread([&server, &finished, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        // A signal right after the ready line can come before the listener
        // runs, when stop() would be lost: wait for it to run (or to fail).
        while (!finished.load() && !server.isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!finished.load())
            server.stop();
    });

    std::printf("eventos-server: pronto em http://%s:%d%s (%s)\n", qPrintable(options.host), port,
                kRpcPath, qPrintable(options.database.describe()));
    std::fflush(stdout);

    server.run();
    finished = true;
    // Stopped by a signal, or the listener failed: wake the signal thread in
    // the second case so it can be joined.
    pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();
    std::printf("eventos-server: encerrado\n");
    std::fflush(stdout);
    return 0;
}
