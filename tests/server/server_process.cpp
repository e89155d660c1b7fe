/*
 * Launches the eventos-server binary with its output going to a temporary file, polls that file
 * until the line announcing the port appears, and later ends the process. start() sets up the
 * process, log and port that the other methods read; before it has run, the accessors give
 * fallback values. Failures are thrown as std::runtime_error, some with the server's output, while
 * the destructor just kills what still runs.
 */
#include "tests/server/server_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <stdexcept>

#include <csignal>
#include <sys/prctl.h>

namespace eventos::servertest {

namespace {

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

} // namespace

void ensureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static
    // like the object itself.
    static int argc = 1;
    static char name[] = "eventos-server-client";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

ServerProcess::~ServerProcess() {
    if (running()) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

void ServerProcess::start(const QString& databaseUrl, bool demo, const QStringList& extraArgs,
                          const std::map<QString, QString>& env) {
    ensureCoreApplication();
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Removed before env is applied: a token set in the shell that runs the tests does not reach
    // the server, one passed in env does.
    e.remove(QStringLiteral("EVENTOS_SERVER_TOKEN"));
    for (const auto& [k, v] : env)
        e.insert(k, v);
    process_->setProcessEnvironment(e);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Into a file, not a pipe: the server writes a line per call, and a pipe
    // nobody reads while a test or benchmark makes its calls would fill and
    // stop the server in its next write.
    log_ = std::make_unique<QTemporaryFile>();
    if (!log_->open())
        fail(QStringLiteral("sem arquivo temporário para a saída do eventos-server"));
    // The wait below reads the log from 0 and leaves this alone, so the first output() also
    // returns the start-up lines.
    logRead_ = 0;
    process_->setStandardOutputFile(log_->fileName(), QIODevice::Truncate);
    // A test or benchmark that is killed must not leave a server behind,
    // still listening and holding database connections.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                     QStringLiteral("--database"), databaseUrl};
    if (demo)
        args << QStringLiteral("--demo");
    args << extraArgs;
    process_->start(QStringLiteral(EVENTOS_SERVER_BIN), args);
    if (!process_->waitForStarted(10000))
        fail(QStringLiteral("eventos-server não iniciou"));
    static const QRegularExpression ready(
        QStringLiteral("pronto em http://127\\.0\\.0\\.1:(\\d+)/"));
    QByteArray seen;
    // The deadline bounds the whole wait, however the output is split.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // Doubles as the 20 ms pause between looks. The log is read after it, so the last words of
        // a server that just ended are in seen.
        const bool ended = process_->waitForFinished(20);
        log_->seek(0);
        seen = log_->readAll();
        // Rereading from the start lets a line written in parts match once it is whole; the slash
        // after the digits keeps a half-written 80 of 8080 from being taken as the port.
        const auto m = ready.match(QString::fromUtf8(seen));
        if (m.hasMatch()) {
            port_ = m.captured(1).toInt();
            return;
        }
        if (ended || process_->state() == QProcess::NotRunning)
            break;
    }
    fail(QStringLiteral("eventos-server não ficou pronto: ") + QString::fromUtf8(seen));
}

void ServerProcess::stop() {
    // A crash that happened before this call is reported here; a server that had exited normally,
    // or was never started, returns quietly below.
    if (process_ && !running() && process_->exitStatus() == QProcess::CrashExit)
        fail(QStringLiteral("eventos-server caiu: ") + output());
    if (!running())
        return;
    process_->terminate();
    if (!process_->waitForFinished(20000)) {
        process_->kill();
        process_->waitForFinished(5000);
        fail(QStringLiteral("eventos-server não terminou com SIGTERM"));
    }
}

bool ServerProcess::running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

int ServerProcess::exitCode() const {
    return process_ ? process_->exitCode() : -1;
}

qint64 ServerProcess::pid() const {
    return process_ ? process_->processId() : 0;
}

QString ServerProcess::output() const {
    if (!process_ || !log_)
        return {};
    log_->seek(logRead_);
    const QByteArray more = log_->readAll();
    logRead_ += more.size();
    return QString::fromUtf8(more);
}

} // namespace eventos::servertest
