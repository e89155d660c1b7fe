// Clients that are slow, idle, too many or hostile: every body is held to the
// size limit however it is framed, an unauthorised request is refused from its
// headers, and no such client keeps a real one from being answered.
#include "tests/server/proc_memory.h"
#include "tests/server/raw_connection.h"
#include "tests/server/server_fixture.h"

#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace eventos::servertest;
using namespace std::chrono_literals;

namespace {

const std::string kGetTipo = R"({"jsonrpc":"2.0","id":1,"method":"GetTipo","params":[""]})";

// The test holds a thousand sockets or more.
// Raises the soft limit to the hard one; returns how many descriptors the
// test may use.
long raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? 1L << 20 : long(limit.rlim_cur);
}

int errorCode(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body))
        .object()
        .value("error")
        .toObject()
        .value("code")
        .toInt();
}

std::string chunked(const std::string& body) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    return size + body + "\r\n0\r\n\r\n";
}

} // namespace

class HostileClients : public ServerTest {
  protected:
    // Sends a chunked body of `total` bytes in 64 KiB chunks until the server
    // answers or closes; returns the reply and how much was sent.
    RawConnection::Reply sendChunkedUntilRefused(RawConnection& c, std::size_t total,
                                                 std::size_t* sent) {
        const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
        std::string pending;
        *sent = 0;
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (*sent < total && std::chrono::steady_clock::now() < until) {
            if (pending.empty())
                pending = chunk;
            std::size_t n = 0;
            if (!c.sendSome(pending, &n))
                break;
            pending.erase(0, n);
            *sent += n;
            // A server that refused and drains what still comes never lets
            // the socket fill: look for its answer as the bytes go, too.
            if (n == 0 || c.readable()) {
                RawConnection::Reply r = c.readReply(n == 0 ? 100ms : 10s);
                if (r.status > 0)
                    return r;
            }
        }
        return c.readReply(10s);
    }
};

TEST_F(HostileClients, EveryBodyIsHeldToTheLimitHoweverItIsFramed) {
    ServerProcess small;
    small.start(db_->url(), /*demo=*/false, {"--max-body-bytes", "1048576"});
    const long before = peakKiB(small.pid());

    // 256 MiB chunked: refused once the decoded body passes 1 MiB.
    RawConnection big(small.port());
    ASSERT_TRUE(big.send("POST /rpc/ORE03300.rdmLancPadrao HTTP/1.1\r\nHost: x\r\n"
                         "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
    std::size_t sent = 0;
    const RawConnection::Reply refused = sendChunkedUntilRefused(big, 256u << 20, &sent);
    EXPECT_EQ(413, refused.status);
    EXPECT_EQ(-32004, errorCode(refused.body));
    EXPECT_LT(sent, std::size_t(64) << 20) << "the server went on reading";
    EXPECT_TRUE(big.closedByServer(10s));

    // Declared too large: refused from the header, no byte of the body sent.
    RawConnection declared(small.port());
    ASSERT_TRUE(declared.send("POST /rpc/ORE03300.rdmLancPadrao HTTP/1.1\r\nHost: x\r\n"
                              "Content-Length: 268435456\r\n\r\n"));
    EXPECT_EQ(413, declared.readReply(10s).status);

    const long after = peakKiB(small.pid());
    std::printf("peak memory of the server: %ld KiB before, %ld KiB after refusing 256 MiB\n",
                before, after);
    if (kMemoryMeasurable) {
        EXPECT_LT(after - before, 64 * 1024);
    }

    // A chunked call within the limit is served.
    RawConnection fine(small.port());
    ASSERT_TRUE(fine.send("POST /rpc/ORE03300.rdmLancPadrao HTTP/1.1\r\nHost: x\r\n"
                          "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
                          chunked(kGetTipo)));
    const RawConnection::Reply served = fine.readReply(30s);
    EXPECT_EQ(200, served.status);
    EXPECT_TRUE(
        QJsonDocument::fromJson(QByteArray::fromStdString(served.body)).object().contains("result"))
        << served.body;
    small.stop();
    EXPECT_EQ(0, small.exitCode());
}

TEST_F(HostileClients, AnUnauthorisedRequestIsRefusedFromItsHeaders) {
    ServerProcess guarded;
    guarded.start(db_->url(), /*demo=*/false, {}, {{"EVENTOS_SERVER_TOKEN", "s3gr3d0-de-teste"}});
    const struct {
        const char* what;
        std::string headers;
    } cases[] = {
        {"no token, Content-Length", "Content-Length: 268435456\r\n"},
        {"no token, chunked", "Transfer-Encoding: chunked\r\n"},
        {"wrong token", "Authorization: Bearer errado\r\nContent-Length: 1000000\r\n"},
    };
    for (const auto& c : cases) {
        RawConnection conn(guarded.port());
        // The header only: the reply must come without a byte of the body.
        ASSERT_TRUE(conn.send("POST /rpc/ORE03300.rdmLancPadrao HTTP/1.1\r\nHost: x\r\n"
                              "Content-Type: application/json\r\n" +
                              c.headers + "\r\n"))
            << c.what;
        const RawConnection::Reply r = conn.readReply(10s);
        EXPECT_EQ(401, r.status) << c.what;
        EXPECT_EQ(-32003, errorCode(r.body)) << c.what;
        EXPECT_NE(std::string::npos, r.head.find("WWW-Authenticate: Bearer")) << c.what;
    }
    RpcClient client(guarded.port());
    client.setToken("s3gr3d0-de-teste");
    EXPECT_FALSE(packetAt(client.result("GetTipo", {""})).rows.isEmpty());
    guarded.stop();
}

// The goal of the transport: a thousand idle connections and forty that send
// a header byte now and then do not keep a real call from its answer, even on
// a server with two workers; the server closes them by itself.
TEST_F(HostileClients, IdleAndSlowConnectionsDoNotHoldTheWorkers) {
    // A thousand, unless the machine's hard limit on descriptors is lower.
    const int idleCount = int(std::min<long>(1000, raiseDescriptorLimit() - 200));
    ServerProcess server;
    server.start(db_->url(), /*demo=*/false, {"--threads", "2"});
    std::vector<std::unique_ptr<RawConnection>> idle, slow;
    for (int i = 0; i < idleCount; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(slow.back()->connected()) << i;
        ASSERT_TRUE(slow.back()->send("P"));
    }
    // The slow ones go on sending a byte of their header every second.
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        const std::string header = "OST /rpc/ORE03300.rdmLancPadrao HTTP/1.1\r\nHost: x\r\n";
        for (std::size_t k = 0; trickling && k < header.size(); ++k) {
            for (auto& c : slow)
                c->send(std::string(1, header[k]));
            for (int t = 0; trickling && t < 10; ++t)
                std::this_thread::sleep_for(100ms);
        }
    });

    const auto started = std::chrono::steady_clock::now();
    RpcClient client(server.port());
    const QJsonObject reply = client.call("GetTipo", {""});
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("answered in %lld ms with %d idle and 40 slow connections open\n",
                static_cast<long long>(took.count()), idleCount);
    EXPECT_TRUE(reply.contains("result"));

    // Idle connections go after the keep-alive timeout (5 s), slow ones after
    // the header deadline (10 s).
    int idleClosed = 0, slowClosed = 0;
    for (auto& c : idle)
        idleClosed += c->closedByServer(idleClosed == 0 ? 30s : 1s) ? 1 : 0;
    for (auto& c : slow)
        slowClosed += c->closedByServer(slowClosed == 0 ? 30s : 1s) ? 1 : 0;
    trickling = false;
    trickle.join();
    EXPECT_EQ(idleCount, idleClosed);
    EXPECT_EQ(40, slowClosed);
    server.stop();
    EXPECT_EQ(0, server.exitCode());
}

// A client that takes its reply slowly holds a socket, not a worker: a reply
// far larger than what the sockets of both sides hold, to a client that does
// not read yet, does not keep a server of one worker from answering another
// client. The slow client then gets the reply whole and goes on using its
// connection.
TEST_F(HostileClients, AClientThatDoesNotReadItsReplyDoesNotHoldTheWorker) {
    constexpr int kLines = 60000;
    {
        QSqlQuery q(db_->sql());
        ASSERT_TRUE(q.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO ITEMORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, NRITEMORCEVE, "
            "QTITEMORCEVE) SELECT '0001', '0000000001', '00', 'L' || CAST(i AS VARCHAR(9)), i "
            "FROM n").arg(kLines)))
            << q.lastError().text().toStdString();
    }
    ServerProcess server;
    server.start(db_->url(), /*demo=*/false, {"--threads", "1"});
    const std::string items =
        R"({"jsonrpc":"2.0","id":7,"method":"GetItemProd","params":["0001","0000000001","00"]})";
    RawConnection slow(server.port(), /*receiveBuffer=*/4096);
    ASSERT_TRUE(slow.send(RawConnection::request(items)));
    RawConnection other(server.port());
    EXPECT_TRUE(other.call(kGetTipo));

    const RawConnection::Reply r = slow.readReply(60s);
    ASSERT_EQ(200, r.status);
    // The server's socket holds 4 MiB at most.
    ASSERT_GT(r.body.size(), std::size_t(6) << 20);
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
    EXPECT_EQ(7, reply.value("id").toInt());
    EXPECT_LT(kLines, packetAt(reply.value("result"), 0).rows.size());
    EXPECT_TRUE(slow.call(kGetTipo));
    server.stop();
    EXPECT_EQ(0, server.exitCode());
}

TEST_F(HostileClients, PastTheBoundTheLongestIdleConnectionMakesRoom) {
    ServerProcess server;
    server.start(db_->url(), /*demo=*/false, {"--max-connections", "20"});
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 30; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(idle.back()->connected());
        // One at a time, so the server sees them in order.
        ASSERT_TRUE(idle.back()->call(kGetTipo)) << i;
    }
    EXPECT_TRUE(idle.front()->closedByServer(5s)) << "the oldest idle connection was kept";
    RpcClient client(server.port());
    EXPECT_TRUE(client.call("GetTipo", {""}).contains("result"));
    // The newest ones are still served on their kept-alive connection.
    EXPECT_TRUE(idle.back()->call(kGetTipo));
    server.stop();
}

// Every connection trickling a header: the one that began longest ago makes
// room for a new one, which a real client then uses at once.
TEST_F(HostileClients, PastTheBoundASlowHeaderMakesRoom) {
    ServerProcess server;
    server.start(db_->url(), /*demo=*/false, {"--max-connections", "20"});
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(slow.back()->send("P")) << i;
    }
    std::this_thread::sleep_for(1500ms); // now they are slow, not merely new
    RpcClient client(server.port());
    const HttpResult r = client.post(QByteArray::fromStdString(kGetTipo));
    EXPECT_EQ(200, r.status) << r.body.constData();
    EXPECT_TRUE(r.json.contains("result"));
    // Closed before the call was taken.
    int closed = 0;
    for (auto& c : slow)
        closed += c->closedByServer(100ms) ? 1 : 0;
    EXPECT_EQ(1, closed);
    server.stop();
}

// Many clients each sending a large body at once: the bodies held in memory
// are bounded in all, not only one by one, and a small call is still served.
TEST_F(HostileClients, ManyLargeBodiesAtOnceAreHeldToABoundInAll) {
    ServerProcess server;
    server.start(db_->url(), /*demo=*/false, {"--log-level", "quiet"});
    const long before = peakKiB(server.pid());
    constexpr int kClients = 24;
    constexpr std::size_t kEach = std::size_t(12) << 20; // of a declared 16 MiB
    std::vector<std::unique_ptr<RawConnection>> senders;
    for (int i = 0; i < kClients; ++i) {
        senders.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(senders.back()->send("POST /rpc/ORE03300.rdmLancPadrao HTTP/1.1\r\nHost: x\r\n"
                                         "Content-Length: 16777216\r\n\r\n"));
    }
    const std::string block(0x10000, ' ');
    std::vector<std::size_t> sent(kClients, 0);
    // Round robin until every body is sent, or no socket takes more for a while.
    auto lastProgress = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - lastProgress < 2s) {
        bool progress = false, all = true;
        for (int i = 0; i < kClients; ++i) {
            if (sent[i] >= kEach)
                continue;
            all = false;
            std::size_t n = 0;
            ASSERT_TRUE(senders[i]->sendSome(block, &n)) << i;
            sent[i] += n;
            progress = progress || n > 0;
        }
        if (all)
            break;
        if (progress)
            lastProgress = std::chrono::steady_clock::now();
        else
            std::this_thread::sleep_for(10ms);
    }
    RpcClient client(server.port());
    EXPECT_TRUE(client.call("GetTipo", {""}).contains("result"));
    const long after = peakKiB(server.pid());
    std::size_t total = 0;
    for (std::size_t s : sent)
        total += s;
    std::printf("peak memory of the server: %ld KiB before, %ld KiB with %d bodies of 16 MiB "
                "under way (%zu MiB sent)\n",
                before, after, kClients, total >> 20);
    if (kMemoryMeasurable) {
        EXPECT_LT(after - before, 128 * 1024);
    }
    senders.clear();
    server.stop();
    EXPECT_EQ(0, server.exitCode());
}
