// eventos-server: the application server ORE03300.rdmLancPadrao.
//
//   eventos-server --listen 127.0.0.1:PORT --database sqlite:PATH [--demo]
//   eventos-server --listen HOST:PORT --database postgresql://USER@HOST:PORT/DB
//   eventos-server --config /etc/eventos/server.ini
//   eventos-server --help | --version
//
// Every option can also be given in the [servidor] group of the --config file
// (listen, database, demo, threads, max_body_bytes, log_level, slow_call_ms);
// the command line wins. The access token comes from EVENTOS_SERVER_TOKEN or
// the "token" key of that file, never from the command line (which every user
// of the machine can read), and it is never printed.
#include "server/rpc/http_server.h"
#include "server/rpc/registry.h"
#include "server/storage/demo.h"
#include "server/storage/schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace eventos::server;

namespace {

[[noreturn]] void die(const QString& message) {
    std::fprintf(stderr, "eventos-server: %s\n", qPrintable(message));
    std::exit(2);
}

// A bad command line: the reason, then where to read the options.
[[noreturn]] void badUsage(const QString& message) {
    die(message + QStringLiteral("\nuse eventos-server --help para ver as opções."));
}

struct CommandLine {
    ServerOptions options;
    QString databaseUrl;
    QString configFile;
    QString configToken;
    bool demo = false;
};

// Reads the command line; a bad one ends the program with status 2 and a
// Portuguese message on stderr, so a script sees the mistake at once instead
// of a server that runs with a value it did not ask for.
CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Servidor de aplicação ORE03300.rdmLancPadrao (JSON-RPC 2.0 sobre HTTP).\n"
        "A chave de acesso vem de EVENTOS_SERVER_TOKEN ou da chave \"token\" do arquivo de "
        "--config; a senha do banco, de EVENTOS_DB_PASSWORD, PGPASSWORD ou ~/.pgpass."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Endereço em que o servidor escuta (porta 0: uma porta livre, "
                       "informada na linha de pronto). Padrão: 127.0.0.1:8300."),
        QStringLiteral("MAQUINA:PORTA"), QStringLiteral("127.0.0.1:8300"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("Banco de dados: sqlite:CAMINHO ou "
                                                     "postgresql://USUARIO@SERVIDOR:PORTA/BANCO."),
                                      QStringLiteral("URL"));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Carrega os dados de demonstração num banco vazio."));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral("Arquivo de configuração: a chave de acesso e, no "
                       "grupo [servidor], qualquer destas opções."),
        QStringLiteral("ARQUIVO.ini"));
    const QCommandLineOption threads(
        QStringLiteral("threads"),
        QStringLiteral("Chamadas atendidas ao mesmo tempo, cada uma com sua conexão ao banco, "
                       "de 1 a 1024. Padrão: 32."),
        QStringLiteral("N"), QStringLiteral("32"));
    const QCommandLineOption maxBody(
        QStringLiteral("max-body-bytes"),
        QStringLiteral("Tamanho máximo de uma requisição, pelo menos 1024. Padrão: 16777216."),
        QStringLiteral("N"), QStringLiteral("16777216"));
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Conexões abertas ao mesmo tempo, de 1 a 100000; além disso a conexão "
                       "ociosa há mais tempo é fechada. Padrão: 2048."),
        QStringLiteral("N"), QStringLiteral("2048"));
    const QCommandLineOption logLevel(
        QStringLiteral("log-level"),
        QStringLiteral("Registro em stderr: quiet (só falhas do servidor), info (uma linha por "
                       "chamada) ou debug (também /health, /metrics e requisições recusadas). "
                       "Padrão: info."),
        QStringLiteral("NIVEL"), QStringLiteral("info"));
    const QCommandLineOption slowCall(
        QStringLiteral("slow-call-ms"),
        QStringLiteral("Chamadas que levam pelo menos N ms são marcadas \"slow\" no registro "
                       "(0: nenhuma). Padrão: 1000."),
        QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Mostra a versão."));
    parser.addOptions({help, version, listen, database, demo, config, threads, maxBody,
                       maxConnections, logLevel, slowCall});

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            badUsage(QStringLiteral("opção desconhecida: %1%2")
                         .arg(unknown.constFirst().size() == 1 ? QStringLiteral("-")
                                                               : QStringLiteral("--"),
                              unknown.constFirst()));
        // The only other failure: an option that takes a value ended the line.
        badUsage(QStringLiteral("falta o valor de %1").arg(arguments.constLast()));
    }
    if (parser.isSet(help)) {
        // The parser writes its own headings in English; the office reads Portuguese.
        QString text = parser.helpText();
        text.replace(QStringLiteral("Usage:"), QStringLiteral("Uso:"));
        text.replace(QStringLiteral(" [options]"), QStringLiteral(" [opções]"));
        text.replace(QStringLiteral("\nOptions:\n"), QStringLiteral("\nOpções:\n"));
        std::fputs(qPrintable(text), stdout);
        std::exit(0);
    }
    if (parser.isSet(version)) {
        std::printf("eventos-server %s\n", EVENTOS_VERSION);
        std::exit(0);
    }
    if (!parser.positionalArguments().isEmpty())
        badUsage(QStringLiteral("argumento não reconhecido: %1")
                     .arg(parser.positionalArguments().constFirst()));

    CommandLine c;
    c.configFile = parser.value(config);
    std::unique_ptr<QSettings> file;
    if (!c.configFile.isEmpty()) {
        if (!QFileInfo(c.configFile).isReadable())
            die(QStringLiteral("não foi possível ler %1").arg(c.configFile));
        file = std::make_unique<QSettings>(c.configFile, QSettings::IniFormat);
        if (file->status() != QSettings::NoError)
            die(QStringLiteral("não foi possível ler %1").arg(c.configFile));
        c.configToken = file->value(QStringLiteral("servidor/token")).toString();
    }
    // The command line, else the [servidor] group of the file, else the default.
    const auto setting = [&](const QCommandLineOption& option, const char* key) {
        if (!parser.isSet(option) && file &&
            file->contains(QStringLiteral("servidor/") + QLatin1String(key)))
            return file->value(QStringLiteral("servidor/") + QLatin1String(key))
                .toString()
                .trimmed();
        return parser.value(option);
    };
    // Where a bad value came from, for its message.
    const auto from = [&](const QCommandLineOption& option, const char* key) {
        if (!parser.isSet(option) && file &&
            file->contains(QStringLiteral("servidor/") + QLatin1String(key)))
            return QStringLiteral("%1 em %2").arg(QLatin1String(key), c.configFile);
        return QStringLiteral("--") + option.names().constLast();
    };

    ServerOptions& o = c.options;
    const QString address = setting(listen, "listen");
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    o.host = colon > 0 ? address.left(colon) : QString();
    o.port = colon > 0 ? address.mid(colon + 1).toInt(&portOk) : 0;
    if (o.host.isEmpty() || o.host.contains(QLatin1Char(' ')) || !portOk || o.port < 0 ||
        o.port > 65535)
        badUsage(QStringLiteral("endereço inválido em %1: \"%2\" (use MAQUINA:PORTA, com a "
                                "porta de 0 a 65535)")
                     .arg(from(listen, "listen"), address));
    bool ok = false;
    o.threads = setting(threads, "threads").toInt(&ok);
    if (!ok || o.threads < 1 || o.threads > 1024)
        badUsage(QStringLiteral("%1 deve ser um número inteiro de 1 a 1024, não \"%2\"")
                     .arg(from(threads, "threads"), setting(threads, "threads")));
    o.maxConnections = setting(maxConnections, "max_connections").toInt(&ok);
    if (!ok || o.maxConnections < 1 || o.maxConnections > 100000)
        badUsage(QStringLiteral("%1 deve ser um número inteiro de 1 a 100000, não \"%2\"")
                     .arg(from(maxConnections, "max_connections"),
                          setting(maxConnections, "max_connections")));
    const qulonglong bytes = setting(maxBody, "max_body_bytes").toULongLong(&ok);
    if (!ok || bytes < 1024)
        badUsage(QStringLiteral("%1 deve ser um número inteiro de pelo menos 1024, não \"%2\"")
                     .arg(from(maxBody, "max_body_bytes"), setting(maxBody, "max_body_bytes")));
    o.maxBodyBytes = static_cast<std::size_t>(bytes);
    const std::optional<LogLevel> level = parseLogLevel(setting(logLevel, "log_level"));
    if (!level)
        badUsage(QStringLiteral("%1 deve ser quiet, info ou debug, não \"%2\"")
                     .arg(from(logLevel, "log_level"), setting(logLevel, "log_level")));
    o.ops.logLevel = *level;
    o.ops.slowCallMs = setting(slowCall, "slow_call_ms").toInt(&ok);
    if (!ok || o.ops.slowCallMs < 0)
        badUsage(QStringLiteral("%1 deve ser um número inteiro de milissegundos, não \"%2\"")
                     .arg(from(slowCall, "slow_call_ms"), setting(slowCall, "slow_call_ms")));
    c.databaseUrl = setting(database, "database");
    if (c.databaseUrl.isEmpty())
        badUsage(QStringLiteral("informe o banco de dados com --database"));
    const QString demoInFile =
        file ? file->value(QStringLiteral("servidor/demo")).toString().trimmed().toLower()
             : QString();
    c.demo = parser.isSet(demo) || demoInFile == QLatin1String("true") ||
             demoInFile == QLatin1String("1") || demoInFile == QLatin1String("sim");
    return c;
}

// The token is the key to every budget: a file holding it that other users
// may read gives it away. Said, not refused: the server still starts.
void warnIfReadableByOthers(const QString& file) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 ||
        !(st.st_mode & (S_IRGRP | S_IROTH)))
        return;
    std::fprintf(stderr,
                 "eventos-server: aviso: o arquivo de configuração %s guarda a chave de acesso e "
                 "pode ser lido por outros usuários (permissões %04o); restrinja-o com chmod 600 "
                 "%s\n",
                 qPrintable(file), unsigned(st.st_mode & 07777), qPrintable(file));
}

// Every open connection is a descriptor; the usual soft limit of 1024 would
// refuse clients long before the server's own bound on connections.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Every local-time conversion (each date read from the database or written
// to a reply) runs the C library's tzset, which, with TZ unset, looks at
// /etc/localtime again each time, under a lock all workers share. Naming that
// same file in TZ reads it once: the zone is the system's, as before, taken
// at start (a change of the machine's zone needs a restart of the server).
void pinLocalTimeZone() {
    if (!std::getenv("TZ"))
        setenv("TZ", ":/etc/localtime", 0);
}

} // namespace

int main(int argc, char** argv) {
    // Signals are taken by one thread with sigwait; every other thread
    // (the I/O thread and the workers) inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();
    pinLocalTimeZone();

    QCoreApplication app(argc, argv);
    const CommandLine commandLine = parseCommandLine(app.arguments());
    ServerOptions options = commandLine.options;
    const bool demo = commandLine.demo;

    QString error;
    options.database = DatabaseConfig::parse(commandLine.databaseUrl, &error);
    if (!error.isEmpty())
        die(error);

    options.accessToken = qEnvironmentVariable("EVENTOS_SERVER_TOKEN");
    if (options.accessToken.isEmpty() && !commandLine.configToken.isEmpty()) {
        options.accessToken = commandLine.configToken;
        warnIfReadableByOthers(commandLine.configFile);
    }

    // The address is checked and taken before the database is touched: a
    // refused listen must not leave a created, migrated file behind.
    MethodRegistry registry;
    registerAllMethods(registry);
    HttpServer server(registry, options);
    int port = 0;
    try {
        port = server.bind();
    } catch (const std::exception& e) {
        die(QString::fromUtf8(e.what()));
    }

    // A file the server cannot write would start a server that fails every
    // confirmation with a bare database error: said now, with the reason.
    if (options.database.backend == Backend::Sqlite) {
        const QString problem = sqliteWriteProblem(options.database.path);
        if (!problem.isEmpty())
            die(QStringLiteral("banco de dados: %1. O servidor grava no banco a cada "
                               "confirmação; dê permissão de escrita ao usuário que o roda.")
                    .arg(problem));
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
