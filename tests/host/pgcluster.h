#pragma once
// A throw-away PostgreSQL 15 cluster for a test: initdb in a temporary folder,
// started on a free loopback port (another one when that is taken before the
// start), password authentication over TCP, stopped and removed when the
// object goes. Runs the server programs as the postgres user when the tests
// run as root (PostgreSQL refuses to run as root).
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace eventos::testing {

class PgCluster {
  public:
    // Superuser of the cluster and its password (scram over TCP).
    static constexpr const char* kUser = "eventos";
    static constexpr const char* kPassword = "segredo-de-teste";

    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // Empty when the cluster runs; otherwise why it does not.
    QString error() const { return error_; }
    int port() const { return port_; }
    // Stops the running cluster (fast shutdown: open sessions are ended), and
    // starts it again on the same port; false with error() on failure.
    bool stop();
    bool start();
    // Stops (SIGSTOP) or resumes the postmaster: sessions already open go on,
    // a new connection waits, as with a database that hangs.
    bool freeze(bool frozen);
    // Runs SQL through psql as the superuser on the database; false on failure.
    bool psql(const QString& database, const QString& sql, QString* output = nullptr);

    static QString binDir();

  private:
    bool run(const QString& program, const QStringList& args, QString* output = nullptr);
    bool startOnPort();

    QTemporaryDir dir_;
    QString data_;
    int port_ = 0;
    bool started_ = false;
    bool asPostgres_ = false;
    QString error_;
};

} // namespace eventos::testing
