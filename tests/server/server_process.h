#pragma once
// The real eventos-server program run as a child process on a loopback port:
// shared by the server tests and the server benchmarks, so both start, wait for
// and stop it the same way. QtCore only (no test framework).
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <map>
#include <memory>

namespace eventos::servertest {

// Creates the QCoreApplication that QtSql's drivers and QProcess expect, once
// per process; does nothing when one exists.
void ensureCoreApplication();

class ServerProcess {
  public:
    ServerProcess() = default;
    ~ServerProcess();
    // Starts eventos-server with --listen 127.0.0.1:0 and waits for its ready
    // line. extraArgs are appended; env entries are added to its environment.
    // Throws std::runtime_error when it does not get ready.
    void start(const QString& databaseUrl, bool demo = true, const QStringList& extraArgs = {},
               const std::map<QString, QString>& env = {});
    void stop(); // SIGTERM, wait for a clean exit
    bool running() const;
    int port() const { return port_; }
    int exitCode() const;
    qint64 pid() const; // of the running server, 0 when none
    // What the server printed since the last call (its start-up lines too).
    QString output() const;

  private:
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    std::unique_ptr<QTemporaryFile> log_; // what the server writes (stdout and stderr)
    mutable qint64 logRead_ = 0;          // of it, what output() returned
};

} // namespace eventos::servertest
