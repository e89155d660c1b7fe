/*
 * Drives PostgreSQL's own command-line programs to create, start, hang, stop and query a cluster
 * in a temporary folder. The constructor does the whole setup and reports trouble through error_,
 * not by throwing, so a test has to look at error() first. All programs go through run(), which
 * picks the user and records failures. The port found at construction is kept, so stop() followed
 * by start() brings the cluster back at the same address.
 */
#include "pgcluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

#include <csignal>
#include <unistd.h>

namespace eventos::testing {

QString PgCluster::binDir() {
    const QString fromEnv = qEnvironmentVariable("EVENTOS_PG_BINDIR");
    return fromEnv.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : fromEnv;
}

// Output and error text arrive merged. The caller's output is filled even when the program exits
// with an error, but left untouched when it did not start or finish in time.
bool PgCluster::run(const QString& program, const QStringList& args, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString exe = QDir(binDir()).filePath(program);
    if (asPostgres_)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                            exe} +
                    args);
    else
        p.start(exe, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        error_ = program + QStringLiteral(": did not run");
        return false;
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = program + QStringLiteral(" failed: ") + out;
        return false;
    }
    return true;
}

PgCluster::PgCluster() {
    if (!QFileInfo(QDir(binDir()).filePath(QStringLiteral("initdb"))).isExecutable()) {
        error_ = QStringLiteral("PostgreSQL programs not found in ") + binDir();
        return;
    }
    asPostgres_ = ::geteuid() == 0;
    data_ = dir_.filePath(QStringLiteral("data"));
    const QString pwfile = dir_.filePath(QStringLiteral("pw"));
    {
        // The inner block closes the file, so the password is on disk before initdb reads it.
        QFile f(pwfile);
        f.open(QIODevice::WriteOnly);
        f.write(kPassword);
    }
    // The temporary folder is open to its owner only, so it is handed to postgres before initdb
    // has to read the password file and create the data folder.
    if (asPostgres_) {
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("-R"), QStringLiteral("postgres:postgres"), dir_.path()});
    }
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data_, QStringLiteral("-U"), QString::fromLatin1(kUser),
              QStringLiteral("--pwfile=") + pwfile, QStringLiteral("--auth-local=trust"),
              QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--no-sync")}))
        return;
    // PostgreSQL cannot listen on port 0, so the port is one that was free a
    // moment ago; another program (a test running beside this one) may take it
    // first. The postmaster then fails to bind and exits, and the start is
    // tried again on another port; any other failure ends the attempts.
    for (int attempt = 0; attempt < 10; ++attempt) {
        {
            // The probe is closed at the end of this block; while it listened, PostgreSQL could
            // not bind the port.
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) {
                error_ = QStringLiteral("no free loopback port: ") + probe.errorString();
                return;
            }
            port_ = probe.serverPort();
        }
        if (startOnPort())
            return;
        QFile f(dir_.filePath(QStringLiteral("log")));
        const QString why =
            f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
        // This English text can be relied on because startOnPort() sets lc_messages=C.
        if (!why.contains(QStringLiteral("Address already in use"))) {
            error_ += why;
            return;
        }
    }
    error_ = QStringLiteral("no free loopback port for PostgreSQL after 10 attempts");
}

bool PgCluster::startOnPort() {
    const QString log = dir_.filePath(QStringLiteral("log"));
    // An old log would let a "port in use" from an earlier attempt pass for the reason of this
    // one.
    QFile::remove(log);
    // The socket lies in the temporary folder, where psql() connects. Without fsync it runs
    // faster, and the data need not outlive a crash.
    const QString opts = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                        "-c lc_messages=C")
                             .arg(port_)
                             .arg(dir_.path());
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), data_, QStringLiteral("-o"), opts, QStringLiteral("-l"), log,
              QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
              QStringLiteral("start")}))
        return false;
    // Drops the message left by an attempt that failed before this one.
    error_.clear();
    started_ = true;
    return true;
}

bool PgCluster::stop() {
    if (!started_)
        return true;
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("fast"),
              QStringLiteral("-w"), QStringLiteral("stop")}))
        return false;
    // Reached only after a successful stop; after a failure the destructor still tries to stop the
    // cluster.
    started_ = false;
    return true;
}

bool PgCluster::freeze(bool frozen) {
    QFile pidFile(QDir(data_).filePath(QStringLiteral("postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(pidFile.readLine().trimmed().toLongLong());
    // The first line of the file is the postmaster's process id. An unreadable number gives 0,
    // which kill() would take as the caller's own process group.
    return pid > 0 && ::kill(pid, frozen ? SIGSTOP : SIGCONT) == 0;
}

bool PgCluster::start() {
    return started_ || startOnPort();
}

PgCluster::~PgCluster() {
    if (started_)
        freeze(false); // a stopped postmaster would not take the stop signal
    // An immediate stop skips the orderly shutdown, as the data goes anyway. The folder is removed
    // after this body, when dir_ is destroyed.
    if (started_)
        run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-m"),
                                       QStringLiteral("immediate"), QStringLiteral("stop")});
}

// A folder as host means the Unix socket, where local trust asks for no password. With -At the
// output is bare rows without headings.
bool PgCluster::psql(const QString& database, const QString& sql, QString* output) {
    return run(QStringLiteral("psql"),
               {QStringLiteral("-h"), dir_.path(), QStringLiteral("-p"), QString::number(port_),
                QStringLiteral("-U"), QString::fromLatin1(kUser), QStringLiteral("-d"), database,
                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-At"),
                QStringLiteral("-c"), sql},
               output);
}

} // namespace eventos::testing
