#pragma once
// What the server benchmarks share: a throw-away PostgreSQL cluster (started
// through tests/server/pg_cluster.sh and removed at exit, also when the run is
// interrupted or runs over its time limit), fresh databases on either back
// end, the real eventos-server on a loopback port, a keep-alive JSON-RPC
// client, direct QtSql connections opened as the server opens its own (the
// database floor), and a console reporter that puts each server figure next
// to its floor.
#include "tests/server/server_process.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace httplib {
class Client;
}

namespace eventos::serverbench {

enum class Backend { Sqlite, Postgres };
const char* backendName(Backend b);

// Creates the application object, arms the time limit (seconds) and the
// clean-up on SIGINT, SIGTERM, SIGHUP and SIGALRM.
void initProcess(int timeLimitSeconds);

// The cluster of this run, started on first use; throws when it cannot start.
// stopPgCluster() removes it (also done at exit).
int pgClusterPort();
void stopPgCluster();

// A new, empty database for one scenario.
class BenchDatabase {
  public:
    BenchDatabase(Backend backend, const QString& tag);
    ~BenchDatabase();
    Backend backend() const { return backend_; }
    QString url() const { return url_; } // eventos-server --database
    // The URL through another port of this machine (PostgreSQL: a relay in
    // front of the cluster); SQLite's has none and is returned as it is.
    QString urlViaPort(int port) const;
    // A connection of the calling thread with the server's own settings (WAL,
    // synchronous=FULL and the busy timeout on SQLite). Each thread opens its
    // own under its own name and closes it with closeConnection.
    QSqlDatabase openConnection(const QString& name) const;
    static void closeConnection(const QString& name);

  private:
    Backend backend_;
    QString url_;
    QString path_; // SQLite
    QString name_; // PostgreSQL
    std::unique_ptr<QTemporaryDir> dir_;
};

// The server on one database, demo data loaded.
class BenchServer {
  public:
    explicit BenchServer(const BenchDatabase& db);
    // On the database of the given URL (a relay in front of the database).
    explicit BenchServer(const QString& databaseUrl);
    ~BenchServer();
    int port() const { return process_.port(); }

  private:
    servertest::ServerProcess process_;
};

// One keep-alive connection to the server, as the screen's client keeps one.
class RpcConnection {
  public:
    // acceptGzip: asks for compressed replies (Accept-Encoding: gzip), as the
    // screen's client does, and inflates them.
    explicit RpcConnection(int port, bool acceptGzip = false);
    ~RpcConnection();
    // The reply body of a request body; throws on a transport failure, an
    // HTTP status other than 200 or a JSON-RPC error.
    const std::string& post(const QByteArray& body);
    // The decoded result of one call (for setting up and checking).
    QJsonValue result(const QString& method, const QJsonArray& params);

    static QByteArray request(const QString& method, const QJsonArray& params);

  private:
    std::unique_ptr<httplib::Client> client_;
    std::string body_;
    bool acceptGzip_ = false;
};

// A prepared statement run again and again, reading every value of every row,
// as the server reads them; returns the number of rows.
int runQuery(QSqlQuery& q, const QVariantList& binds);
QSqlQuery prepare(const QSqlDatabase& db, const QString& sql);
void execOrThrow(QSqlQuery& q, const QString& what);

// Benchmarks come in pairs named NAME/floor and NAME/server, registered in
// rounds (floor, server, floor, server, ...) so that both sides of a round
// run under the same load of a shared machine. The reporter adds
// "ratio_vs_floor" to each server row (its time per call over the floor's of
// the same round, from items_per_second) and prints, at the end, the median
// of the rounds and the goal of each pair.
class FloorRatioReporter : public benchmark::ConsoleReporter {
  public:
    void setGoal(const std::string& pairName, double maxRatio) { goals_[pairName] = maxRatio; }
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints the summary; returns false when a goal was missed.
    bool summarise() const;

  private:
    struct Pair {
        std::vector<double> floorRates, serverRates, ratios;
        double lastFloorRate = 0;
    };
    std::map<std::string, Pair> pairs_;
    std::vector<std::string> order_;
    std::map<std::string, double> goals_;
};

// Registers `rounds` rounds of a floor/server pair named NAME/floor and
// NAME/server; returns the benchmarks for further settings.
template <class Floor, class Server, class... Extra>
std::vector<benchmark::internal::Benchmark*>
registerPair(const std::string& name, int rounds, Floor floor, Server server, Extra... extra) {
    std::vector<benchmark::internal::Benchmark*> all;
    for (int r = 0; r < rounds; ++r) {
        all.push_back(benchmark::RegisterBenchmark((name + "/floor").c_str(), floor, extra...));
        all.push_back(benchmark::RegisterBenchmark((name + "/server").c_str(), server, extra...));
    }
    return all;
}

} // namespace eventos::serverbench
