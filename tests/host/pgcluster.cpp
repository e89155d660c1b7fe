#include "pgcluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

#include <unistd.h>

namespace eventos::testing {

QString PgCluster::binDir() {
    const QString fromEnv = qEnvironmentVariable("EVENTOS_PG_BINDIR");
    return fromEnv.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : fromEnv;
}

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
        QFile f(pwfile);
        f.open(QIODevice::WriteOnly);
        f.write(kPassword);
    }
    if (asPostgres_) {
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("-R"), QStringLiteral("postgres:postgres"), dir_.path()});
    }
    {
        QTcpServer probe; // a free port, released again just before the start
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
    }
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data_, QStringLiteral("-U"), QString::fromLatin1(kUser),
              QStringLiteral("--pwfile=") + pwfile, QStringLiteral("--auth-local=trust"),
              QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--no-sync")}))
        return;
    const QString opts = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                             .arg(port_)
                             .arg(dir_.path());
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), data_, QStringLiteral("-o"), opts, QStringLiteral("-l"),
              dir_.filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("start")}))
        return;
    started_ = true;
}

PgCluster::~PgCluster() {
    if (started_)
        run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-m"),
                                       QStringLiteral("immediate"), QStringLiteral("stop")});
}

bool PgCluster::psql(const QString& database, const QString& sql, QString* output) {
    return run(QStringLiteral("psql"),
               {QStringLiteral("-h"), dir_.path(), QStringLiteral("-p"), QString::number(port_),
                QStringLiteral("-U"), QString::fromLatin1(kUser), QStringLiteral("-d"), database,
                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-At"),
                QStringLiteral("-c"), sql},
               output);
}

} // namespace eventos::testing
