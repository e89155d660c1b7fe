#include "tests/server/server_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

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
    e.remove(QStringLiteral("EVENTOS_SERVER_TOKEN"));
    for (const auto& [k, v] : env)
        e.insert(k, v);
    process_->setProcessEnvironment(e);
    process_->setProcessChannelMode(QProcess::MergedChannels);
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
    // waitForReadyRead returns as soon as output comes; the deadline bounds
    // the whole wait, however the output is split.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        process_->waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 200)));
        seen += process_->readAll();
        const auto m = ready.match(QString::fromUtf8(seen));
        if (m.hasMatch()) {
            port_ = m.captured(1).toInt();
            startup_ = seen;
            return;
        }
        if (process_->state() == QProcess::NotRunning)
            break;
    }
    fail(QStringLiteral("eventos-server não ficou pronto: ") + QString::fromUtf8(seen));
}

void ServerProcess::stop() {
    if (process_ && !running() && process_->exitStatus() == QProcess::CrashExit)
        fail(QStringLiteral("eventos-server caiu: ") + QString::fromUtf8(process_->readAll()));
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
    if (!process_)
        return {};
    const QByteArray all = startup_ + process_->readAll();
    startup_.clear();
    return QString::fromUtf8(all);
}

} // namespace eventos::servertest
