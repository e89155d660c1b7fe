#pragma once
// Runs the real eventos-server program on a loopback port against a fresh
// database: a new SQLite file, or a new database in the throw-away PostgreSQL
// cluster that the CTest fixture "server_pg" starts (pg_cluster.sh). Each test
// program is built once per back end; EVENTOS_TEST_BACKEND says which.
#include "platform/dataset/packet.h"
#include "tests/server/server_process.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>

namespace eventos::servertest {

enum class Backend { Sqlite, Postgres };
Backend testBackend();
const char* backendName();

// A database for one test: created empty, dropped (or deleted) at the end.
// PostgreSQL databases are named after the process and a counter, so the
// programs that ctest runs side by side never share one.
class TestDatabase {
  public:
    explicit TestDatabase(Backend backend = testBackend());
    ~TestDatabase();
    Backend backend() const { return backend_; }
    QString url() const { return url_; } // the --database argument
    // A direct QtSql connection to it, for checks and for setting up data the
    // demo does not have. The connection is opened on first use.
    QSqlDatabase sql();

  private:
    Backend backend_;
    QString url_;
    QString name_; // PostgreSQL database name
    QString connection_;
    std::unique_ptr<QTemporaryDir> dir_;
};

struct PgCluster {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;
};
// The cluster of the CTest fixture; fails the test when it is not running.
PgCluster pgCluster();

struct HttpResult {
    int status = 0; // 0: no connection
    QByteArray body;
    QJsonObject json; // parsed body (empty when not JSON)
};

// A JSON-RPC client speaking the wire format only.
class RpcClient {
  public:
    explicit RpcClient(int port) : port_(port) {}
    void setToken(const std::string& token) { token_ = token; }
    HttpResult post(const QByteArray& body, const std::string& path = "/rpc/ORE03300.rdmLancPadrao",
                    const std::string& contentType = "application/json") const;
    // The whole reply object of one call.
    QJsonObject call(const QString& method, const QJsonArray& params) const;
    // The result of a call that must succeed (fails the test otherwise).
    QJsonValue result(const QString& method, const QJsonArray& params) const;
    // The error object of a call that must fail.
    QJsonObject error(const QString& method, const QJsonArray& params) const;

  private:
    int port_;
    std::string token_;
};

// Data packet of a reply position (the reply itself for a single packet).
dataset::DataPacket packetAt(const QJsonValue& result, int position = -1);
// Value of a field in a row, by name.
QVariant value(const dataset::DataPacket& p, int row, const QString& field);
// The row whose field equals the text (after trimming); -1 when none.
int findRow(const dataset::DataPacket& p, const QString& field, const QString& text);

// Change packets built from a data packet's layout.
dataset::ChangePacket changesFor(const dataset::DataPacket& layout);
dataset::Row rowWith(const dataset::DataPacket& p, int row,
                     const std::map<QString, QVariant>& changes = {});
QJsonValue toJson(const dataset::ChangePacket& p);

// A server on the demo data, started for each test.
class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    RpcClient& rpc() { return *client_; }

    std::unique_ptr<TestDatabase> db_;
    ServerProcess server_;
    std::unique_ptr<RpcClient> client_;
};

} // namespace eventos::servertest
