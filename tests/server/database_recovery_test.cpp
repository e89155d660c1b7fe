// The database restarts under a running server (PostgreSQL stopped with
// "pg_ctl stop -m fast" and started again, in a cluster of the test's own, as
// stopping the shared one would fail the tests beside it): meanwhile clients
// get the database error, the log says so once, and as soon as the database
// is back every call is answered, writes too, with no server restart.
#include "tests/host/pgcluster.h"
#include "tests/server/server_fixture.h"

#include <QJsonDocument>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// A PostgreSQL matter: an SQLite file has no connection to lose, so the
// SQLite build of this program holds no test.
#ifdef EVENTOS_TEST_BACKEND_POSTGRES

using namespace eventos::servertest;
using Cluster = eventos::testing::PgCluster;

namespace {

// Runs `calls` calls spread over `threads` threads; returns how many
// succeeded. Odd calls write (a new budget number), even ones read.
int callAtOnce(int port, int threads, int calls, std::vector<int>* errorCodes = nullptr) {
    std::atomic<int> ok{0};
    std::mutex mutex;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            RpcClient client(port);
            for (int i = t; i < calls; i += threads) {
                const QJsonObject reply =
                    i % 2 ? client.call("GetPrxOrcamento", {"0001"}) : client.call("GetTipo", {""});
                if (reply.contains("result")) {
                    ++ok;
                } else if (errorCodes) {
                    std::lock_guard lock(mutex);
                    errorCodes->push_back(reply.value("error").toObject().value("code").toInt());
                }
            }
        });
    for (auto& t : pool)
        t.join();
    return ok;
}

} // namespace

TEST(DatabaseRecovery, TheServerIsWholeAgainAsSoonAsPostgreSqlIsBack) {
    Cluster cluster;
    ASSERT_TRUE(cluster.error().isEmpty()) << cluster.error().toStdString();
    const QString url = QStringLiteral("postgresql://%1@127.0.0.1:%2/postgres")
                            .arg(QString::fromLatin1(Cluster::kUser))
                            .arg(cluster.port());
    ServerProcess server;
    server.start(url, /*demo=*/true, {"--threads", "4", "--log-level", "quiet"},
                 {{"EVENTOS_DB_PASSWORD", QString::fromLatin1(Cluster::kPassword)}});
    // Every worker holds a connection.
    ASSERT_EQ(64, callAtOnce(server.port(), 8, 64));

    ASSERT_TRUE(cluster.stop()) << cluster.error().toStdString();
    std::vector<int> codes;
    EXPECT_EQ(0, callAtOnce(server.port(), 8, 64, &codes));
    for (int code : codes)
        EXPECT_EQ(-32002, code);

    ASSERT_TRUE(cluster.start()) << cluster.error().toStdString();
    const auto back = std::chrono::steady_clock::now();
    // The first wave meets the connections the restart ended: reads are run
    // again on a new one, writes lost at their BEGIN as well.
    EXPECT_EQ(64, callAtOnce(server.port(), 8, 64));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - back);
    std::printf("64 calls on 8 threads answered %lld ms after PostgreSQL was back\n",
                static_cast<long long>(took.count()));
    EXPECT_EQ(64, callAtOnce(server.port(), 8, 64));

    server.stop();
    EXPECT_EQ(0, server.exitCode());
    // 64 failed calls, but the log tells the outage once and its end once.
    const QString log = server.output();
    EXPECT_EQ(1, log.count(QStringLiteral("banco de dados inacessível"))) << log.toStdString();
    EXPECT_EQ(1, log.count(QStringLiteral("banco de dados acessível de novo")))
        << log.toStdString();
}
#endif
