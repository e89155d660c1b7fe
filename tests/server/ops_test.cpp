// The real server as the people who run it see it: GET /health while the
// database answers and after it stopped, one log line per call with no secret
// in it, GET /metrics counting the calls that were made, and two servers on
// one database behind the host's server list.
#include "platform/client/netconnection.h"
#include "platform/client/session.h"
#include "tests/host/pgcluster.h"
#include "tests/server/server_fixture.h"

#include <QFile>
#include <QRegularExpression>

#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>

using namespace eventos::servertest;

namespace {

const std::string kToken = "chave-do-servidor-7f3a9c";

HttpResult get(int port, const std::string& path, const std::string& token = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    HttpResult r;
    if (auto res = client.Get(path, headers)) {
        r.status = res->status;
        r.body = QByteArray::fromStdString(res->body);
    }
    return r;
}

// The value of one series in a /metrics page ("name{labels}" exactly); -1 when absent.
double sample(const QByteArray& page, const QByteArray& series) {
    for (const QByteArray& line : page.split('\n'))
        if (line.startsWith(series + ' '))
            return line.mid(series.size() + 1).toDouble();
    return -1;
}

// What the server wrote on standard error (merged with its output) once stopped.
QStringList callLines(ServerProcess& server) {
    server.stop();
    QStringList lines;
    for (const QString& l : server.output().split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral(" method=")))
            lines << l;
    return lines;
}

const std::map<QString, QString> kTokenEnv{
    {QStringLiteral("EVENTOS_SERVER_TOKEN"), QString::fromStdString(kToken)}};

TEST(Health, NeedsNoTokenAndSaysOkWhileTheDatabaseAnswers) {
    TestDatabase db;
    ServerProcess server;
    server.start(db.url(), /*demo=*/true, {}, kTokenEnv);
    const HttpResult r = get(server.port(), "/health");
    EXPECT_EQ(200, r.status);
    EXPECT_EQ(QByteArray(R"({"status":"ok","database":"ok"})"), r.body);
    // Only GET: the route shows nothing else.
    RpcClient rpc(server.port());
    EXPECT_EQ(404, rpc.post("{}", "/health").status);
    server.stop();
    EXPECT_EQ(0, server.exitCode());
}

// The database goes away under a running server: /health says so with a
// reason and nothing about where the database is; it recovers when the
// database is back.
TEST(Health, Answers503WithTheReasonWhenTheDatabaseIsGone) {
#ifdef EVENTOS_TEST_BACKEND_POSTGRES
    eventos::testing::PgCluster cluster;
    ASSERT_TRUE(cluster.error().isEmpty()) << cluster.error().toStdString();
    const QString url = QStringLiteral("postgresql://%1@127.0.0.1:%2/postgres")
                            .arg(QString::fromLatin1(eventos::testing::PgCluster::kUser))
                            .arg(cluster.port());
    std::map<QString, QString> env = kTokenEnv;
    env[QStringLiteral("EVENTOS_DB_PASSWORD")] =
        QString::fromLatin1(eventos::testing::PgCluster::kPassword);
    ServerProcess server;
    server.start(url, /*demo=*/true, {}, env);
    ASSERT_EQ(200, get(server.port(), "/health").status);
    ASSERT_TRUE(cluster.stop()) << cluster.error().toStdString();
    const auto bringBack = [&] { ASSERT_TRUE(cluster.start()) << cluster.error().toStdString(); };
    const QString hidden = QString::number(cluster.port());
#else
    TestDatabase db;
    const QString path = db.url().mid(QStringLiteral("sqlite:").size());
    ServerProcess server;
    server.start(db.url(), /*demo=*/true, {}, kTokenEnv);
    ASSERT_EQ(200, get(server.port(), "/health").status);
    const QString moved = path + QStringLiteral(".fora");
    ASSERT_TRUE(QFile::rename(path, moved));
    const auto bringBack = [&] { ASSERT_TRUE(QFile::rename(moved, path)); };
    const QString hidden = path;
#endif
    const HttpResult down = get(server.port(), "/health");
    EXPECT_EQ(503, down.status);
    EXPECT_TRUE(
        down.body.startsWith(R"({"status":"unavailable","database":"unreachable","reason":")"))
        << down.body.toStdString();
    EXPECT_FALSE(down.body.contains(hidden.toUtf8())) << down.body.toStdString();
    EXPECT_EQ(503, get(server.port(), "/health").status);
    bringBack();
    const HttpResult up = get(server.port(), "/health");
    EXPECT_EQ(200, up.status) << up.body.toStdString();
    server.stop();
    // The server's log says when the answer changed, once each way.
    const QString log = server.output();
    EXPECT_EQ(1, log.count(QStringLiteral("verificação de saúde: Não foi possível conectar")))
        << log.toStdString();
    EXPECT_EQ(1, log.count(QStringLiteral("verificação de saúde: o banco de dados voltou")))
        << log.toStdString();
}

#ifdef EVENTOS_TEST_BACKEND_POSTGRES
// A database that takes connections but does not answer: not within a second,
// so 503 "timeout" (libpq gives up a connection after 2 s at the least).
TEST(Health, Answers503WhenTheDatabaseDoesNotAnswerWithinASecond) {
    eventos::testing::PgCluster cluster;
    ASSERT_TRUE(cluster.error().isEmpty()) << cluster.error().toStdString();
    ServerProcess server;
    server.start(QStringLiteral("postgresql://%1@127.0.0.1:%2/postgres")
                     .arg(QString::fromLatin1(eventos::testing::PgCluster::kUser))
                     .arg(cluster.port()),
                 /*demo=*/false, {},
                 {{QStringLiteral("EVENTOS_DB_PASSWORD"),
                   QString::fromLatin1(eventos::testing::PgCluster::kPassword)}});
    ASSERT_TRUE(cluster.freeze(true));
    const auto started = std::chrono::steady_clock::now();
    const HttpResult r = get(server.port(), "/health");
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(cluster.freeze(false));
    EXPECT_EQ(503, r.status);
    EXPECT_TRUE(r.body.startsWith(R"({"status":"unavailable","database":"timeout",)"))
        << r.body.toStdString();
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(200, get(server.port(), "/health").status);
    server.stop();
}
#endif

TEST(CallLog, OneLinePerCallWithNoTokenNorValue) {
    TestDatabase db;
    ServerProcess server;
    server.start(db.url(), /*demo=*/true, {QStringLiteral("--log-level"), QStringLiteral("info")},
                 kTokenEnv);
    RpcClient rpc(server.port());
    rpc.setToken(kToken);
    rpc.result("GetTipo", {QStringLiteral("VALOR-DO-PACOTE-91")});
    rpc.result("GetTipo", {QStringLiteral("VALOR-DO-PACOTE-91")});
    rpc.error("GetTipo", {}); // wrong argument count
    RpcClient stranger(server.port());
    stranger.setToken("chave-errada-555");
    EXPECT_EQ(401,
              stranger.post(R"({"jsonrpc":"2.0","id":1,"method":"GetTipo","params":[""]})").status);
    get(server.port(), "/health"); // a poll is no call: not logged at this level
    const QString all = [&] {
        const QStringList l = callLines(server);
        return l.join(QLatin1Char('\n'));
    }();
    const QStringList lines = all.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(4, lines.size()) << all.toStdString();
    static const QRegularExpression shape(QStringLiteral(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z peer=127\.0\.0\.1:\d+ method=(GetTipo|-) )"
        R"(ms=\d+\.\d outcome=(ok|-32\d{3}) bytes=\d+( slow)?$)"));
    for (const QString& l : lines)
        EXPECT_TRUE(shape.match(l).hasMatch()) << l.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("method=GetTipo")) &&
                lines[0].contains(QStringLiteral("outcome=ok")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("outcome=-32602")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("method=- ")) &&
                lines[3].contains(QStringLiteral("outcome=-32003")));
    for (const char* secret : {kToken.c_str(), "chave-errada", "VALOR-DO-PACOTE"})
        EXPECT_FALSE(all.contains(QString::fromUtf8(secret))) << secret;
}

TEST(CallLog, LevelsChooseWhatIsWritten) {
    const struct {
        const char* level;
        int callLines;
        bool healthLogged;
    } cases[] = {{"quiet", 0, false}, {"info", 1, false}, {"debug", 1, true}};
    TestDatabase db;
    for (const auto& c : cases) {
        ServerProcess server;
        server.start(db.url(), /*demo=*/true,
                     {QStringLiteral("--log-level"), QString::fromLatin1(c.level)});
        RpcClient(server.port()).result("GetTipo", {""});
        get(server.port(), "/health");
        server.stop();
        const QString out = server.output();
        EXPECT_EQ(c.callLines, out.count(QStringLiteral(" method="))) << c.level;
        EXPECT_EQ(c.healthLogged, out.contains(QStringLiteral("path=/health status=200")))
            << c.level << out.toStdString();
    }
}

TEST(Metrics, CountsTheCallsMadeAndNeedsTheToken) {
    TestDatabase db;
    ServerProcess server;
    server.start(db.url(), /*demo=*/true, {QStringLiteral("--threads"), QStringLiteral("6")},
                 kTokenEnv);
    RpcClient rpc(server.port());
    rpc.setToken(kToken);
    for (int i = 0; i < 3; ++i)
        rpc.result("GetTipo", {""});
    rpc.error("GetTipo", {});
    rpc.error("NaoExiste", {});

    EXPECT_EQ(401, get(server.port(), "/metrics").status);
    EXPECT_EQ(401, get(server.port(), "/metrics", "outra").status);
    const HttpResult r = get(server.port(), "/metrics", kToken);
    ASSERT_EQ(200, r.status);
    const QByteArray& m = r.body;
    EXPECT_EQ(4, sample(m, R"(eventos_rpc_calls_total{method="GetTipo"})"));
    EXPECT_EQ(1, sample(m, R"(eventos_rpc_errors_total{method="GetTipo"})"));
    EXPECT_EQ(4, sample(m, R"(eventos_rpc_call_duration_seconds_count{method="GetTipo"})"));
    EXPECT_EQ(4,
              sample(m, R"(eventos_rpc_call_duration_seconds_bucket{method="GetTipo",le="+Inf"})"));
    EXPECT_GE(sample(m, R"(eventos_rpc_call_duration_seconds_sum{method="GetTipo"})"), 0);
    // The unknown name and the refused scrapes are no method's calls.
    EXPECT_EQ(1, sample(m, R"(eventos_rpc_calls_total{method="-"})"));
    EXPECT_EQ(1, sample(m, R"(eventos_rpc_errors_total{method="-"})"));
    EXPECT_FALSE(m.contains("NaoExiste"));
    EXPECT_EQ(0, sample(m, R"(eventos_rpc_calls_total{method="SetConfirmar"})"));
    EXPECT_TRUE(m.contains("# TYPE eventos_rpc_call_duration_seconds histogram"));
    // This scrape's own connection is open; the calls' thread holds a database connection.
    EXPECT_GE(sample(m, "eventos_http_connections_open"), 1);
    EXPECT_GE(sample(m, "eventos_db_connections_open"), 1);
    EXPECT_EQ(0, sample(m, "eventos_db_connections_in_use"));
    EXPECT_EQ(6, sample(m, "eventos_db_connections_max"));
    server.stop();
}

// Two servers on one database, the client given both: with the first one
// stopped, the calls go to the second.
TEST(ServerList, TheCallsMoveToTheSecondServerWhenTheFirstStops) {
    TestDatabase db;
    ServerProcess first, second;
    first.start(db.url(), /*demo=*/true);
    second.start(db.url(), /*demo=*/false);
    eventos::client::TNetConnection net;
    net.ServerName = QStringLiteral("ORE03300.rdmLancPadrao");
    net.TimeoutSeconds = 10;
    const QList<eventos::client::ServerAddress> servers{
        {QStringLiteral("127.0.0.1"), first.port()}, {QStringLiteral("127.0.0.1"), second.port()}};
    net.BeforeConnect = [&](eventos::client::TNetConnection& c) { c.Servers = servers; };
    eventos::client::setAccessToken(QString());

    ASSERT_TRUE(net.call(QStringLiteral("GetTipo"), {""}).ok);
    first.stop();
    for (int i = 0; i < 2; ++i) {
        const auto reply = net.call(QStringLiteral("GetTipo"), {""});
        ASSERT_TRUE(reply.ok) << reply.errorMessage.toStdString();
        EXPECT_FALSE(packetAt(reply.result).rows.isEmpty());
    }
    EXPECT_EQ(servers[1], net.currentServer());
    const HttpResult m = get(second.port(), "/metrics");
    EXPECT_EQ(2, sample(m.body, R"(eventos_rpc_calls_total{method="GetTipo"})"));
    net.close();
    second.stop();
}

} // namespace
