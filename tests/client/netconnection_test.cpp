/*
 * Runs the client's JSON-RPC connection against small servers on the loopback address and checks
 * both what goes over the wire and what the caller gets back. In the fixture a real HTTP server
 * records each request and then lets a handler chosen by the test answer it; the client gets its
 * address from a hook that runs when it connects. Server threads and the test thread share the
 * handler and the records, which a mutex guards. Raw sockets stand in for servers that refuse a
 * connection or hang up without a reply. The last tests take reply payloads apart into data
 * packets.
 */
#include "platform/client/abort.h"
#include "platform/client/netconnection.h"
#include "platform/client/scripted_ui.h"
#include "platform/client/session.h"
#include "server/rpc/compression.h"
#include "tests/support/wait.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace eventos::client;

namespace {

// The client puts this name at the end of the request path, giving /rpc/ORE03300.rdmLancPadrao.
constexpr const char* kServer = "ORE03300.rdmLancPadrao";

// What the test server saw of one request.
struct Seen {
    std::string path;
    std::string contentType;
    std::string authorization;
    // Kept apart from the text because get_header_value gives an empty string for a missing header
    // as well as for an empty one.
    bool hasAuthorization = false;
    QJsonObject body;
    // The client's end of the TCP connection. Two requests with the same port here came over the
    // same connection.
    int remotePort = 0;
};

// Text that is not a JSON object gives an empty object, so later lookups find undefined values
// instead of failing.
QJsonObject parse(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

std::string json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// The id is copied from the request because the client refuses a reply whose id does not match its
// own.
QJsonObject resultFor(const QJsonObject& request, const QJsonValue& result) {
    return {{"jsonrpc", "2.0"}, {"result", result}, {"id", request.value("id")}};
}

// A JSON-RPC peer on a loopback port chosen by the system; each test says how
// it answers.
class NetConnectionTest : public testing::Test {
  protected:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // The order matters: the port is bound before the listener thread starts, so port_ is known
    // without waiting for that thread, and the client is pointed at the server once it is running.
    void SetUp() override {
        server_.Post(R"(/rpc/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            Seen seen;
            seen.path = req.path;
            seen.contentType = req.get_header_value("Content-Type");
            seen.hasAuthorization = req.has_header("Authorization");
            seen.authorization = req.get_header_value("Authorization");
            seen.body = parse(req.body);
            seen.remotePort = req.remote_port;
            // The handler is copied under the lock and run after it is released. A slow handler
            // would otherwise hold the mutex and block seen() and answer() in the test thread. The
            // request is recorded first, so it counts even when the client gives up before the
            // reply.
            Handler h;
            {
                std::lock_guard lock(mutex_);
                seen_.push_back(seen);
                h = handler_;
            }
            h(req, res);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() before the listener runs would be lost and TearDown's join hang.
        ASSERT_TRUE(eventos::testing::waitUntil([this] { return server_.is_running(); }))
            << "the test server did not start listening";
        // Token, address and port are set through free functions and not on net_, so values left
        // by an earlier test would otherwise reach this one.
        setAccessToken(QString());
        setWebURL(QStringLiteral("127.0.0.1"));
        setWebPort(port_);
        net_.ServerName = QString::fromLatin1(kServer);
        net_.TimeoutSeconds = 5;
        // Reads the values at the time of the connection, not at set-up. A test that calls
        // setWebPort later therefore changes where the next connection goes, and the counter tells
        // how many connections were attempted.
        net_.BeforeConnect = [this](TNetConnection& c) {
            ++beforeConnectRuns_;
            c.Host = WebURL();
            c.Port = WebPort();
        };
    }

    // release_ goes first so that a handler still waiting in the timeout test can finish, then the
    // client drops its kept-alive connection, and stop() makes the listener return so that the
    // join ends. The thread may already be joined, as in the test that takes the server down,
    // hence the joinable() check.
    void TearDown() override {
        release_ = true;
        net_.close();
        server_.stop();
        if (thread_.joinable())
            thread_.join();
        setAccessToken(QString());
    }

    void answer(Handler h) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(h);
    }
    // Answers every call with this body and HTTP status.
    void answerRaw(int status, const std::string& body, const char* type = "application/json") {
        // Captures by value because the handler runs later on a server thread, after the arguments
        // of this call are gone.
        answer([=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, type);
        });
    }
    void answerResult(const QJsonValue& result) {
        answer([result](const httplib::Request& req, httplib::Response& res) {
            res.set_content(json(resultFor(parse(req.body), result)), "application/json");
        });
    }
    // Returns a copy, so the caller can look through it without the lock while the server goes on
    // recording.
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    // A test that sets no answer gets a bare 500 rather than a call on an empty function.
    Handler handler_ = [](const httplib::Request&, httplib::Response& res) { res.status = 500; };
    std::vector<Seen> seen_;
    // Atomic because the test thread sets it while a handler polls it on a server thread.
    std::atomic<bool> release_{false};
    TNetConnection net_;
    int beforeConnectRuns_ = 0;
};

} // namespace

TEST_F(NetConnectionTest, CallPostsAJsonRpcRequestAndReturnsTheResult) {
    answer([](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject request = parse(req.body);
        // Echo what arrived so the test sees the request as the server read it.
        const QJsonObject echo{{"method", request.value("method")},
                               {"params", request.value("params")}};
        res.set_content(json(resultFor(request, echo)), "application/json");
    });
    // Mixes strings with leading zeros, a number and a null: the echo must bring them back with
    // the same types, so "00" may not arrive as 0.
    const QJsonArray params{QStringLiteral("0001"), QStringLiteral("0000000007"),
                            QStringLiteral("00"), 150, QJsonValue::Null};
    const ServerReply reply = net_.call(QStringLiteral("GetItemProd"), params);
    ASSERT_TRUE(reply.ok) << reply.errorMessage.toStdString();
    EXPECT_EQ(QStringLiteral("GetItemProd"), reply.result.toObject().value("method").toString());
    EXPECT_EQ(params, reply.result.toObject().value("params").toArray());

    const auto requests = seen();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("/rpc/ORE03300.rdmLancPadrao", requests[0].path);
    EXPECT_NE(std::string::npos, requests[0].contentType.find("application/json"));
    EXPECT_EQ(QStringLiteral("2.0"), requests[0].body.value("jsonrpc").toString());
    // Qt reports JSON numbers as doubles, so this asks for a numeric id.
    EXPECT_TRUE(requests[0].body.value("id").isDouble());
    // Without a token the header is left out altogether, not sent empty.
    EXPECT_FALSE(requests[0].hasAuthorization);
}

TEST_F(NetConnectionTest, AsksForGzipAndReadsACompressedReply) {
    QJsonArray rows;
    for (int i = 0; i < 500; ++i)
        rows.append(QJsonArray{QStringLiteral("0001"), i, QStringLiteral("Coxinha de frango")});
    std::string asked;
    // The handler compresses whatever the client asked for, so reading the reply and asking for
    // gzip are checked separately: the first by comparing the rows, the second by the recorded
    // header.
    answer([&](const httplib::Request& req, httplib::Response& res) {
        asked = req.get_header_value("Accept-Encoding");
        const QByteArray body = QByteArray::fromStdString(json(resultFor(parse(req.body), rows)));
        res.set_header("Content-Encoding", "gzip");
        res.set_content(eventos::server::gzip(body), "application/json; charset=utf-8");
    });
    const ServerReply reply = net_.call(QStringLiteral("GetItemProd"), {});
    ASSERT_TRUE(reply.ok) << reply.errorMessage.toStdString();
    EXPECT_EQ(rows, reply.result.toArray());
    EXPECT_TRUE(eventos::server::acceptsGzip(asked)) << asked;
}

TEST_F(NetConnectionTest, CallsShareOneKeptAliveConnection) {
    answerResult(QJsonValue::Null);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(net_.call(QStringLiteral("GetTipo"), {QString()}).ok);
    const auto requests = seen();
    ASSERT_EQ(3u, requests.size());
    // An equal client port shows that the connection was reused; the single run of the hook below
    // confirms it from the client's side.
    EXPECT_EQ(requests[0].remotePort, requests[1].remotePort);
    EXPECT_EQ(requests[0].remotePort, requests[2].remotePort);
    EXPECT_EQ(1, beforeConnectRuns_);
    // Every request carries its own id, as JSON-RPC 2.0 asks.
    EXPECT_NE(requests[0].body.value("id"), requests[1].body.value("id"));
}

TEST_F(NetConnectionTest, BeforeConnectRunsBeforeEveryConnectionWithTheCurrentValues) {
    answerResult(QStringLiteral("0000000001"));
    setWebPort(1); // nothing listens there
    // The refused attempt still runs the hook once, so the count below starts at 1 and net_.Port
    // holds the port that failed.
    const ServerReply refused = net_.call(QStringLiteral("GetPrxOrcamento"), {"0001"});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(1, beforeConnectRuns_);
    EXPECT_EQ(1, net_.Port);

    // The host's values changed meanwhile: the reconnection must take them.
    setWebPort(port_);
    const ServerReply reply = net_.call(QStringLiteral("GetPrxOrcamento"), {"0001"});
    ASSERT_TRUE(reply.ok) << reply.errorMessage.toStdString();
    EXPECT_EQ(QStringLiteral("0000000001"), reply.result.toString());
    EXPECT_EQ(2, beforeConnectRuns_);
    EXPECT_EQ(port_, net_.Port);

    // An explicit open runs it again.
    net_.close();
    EXPECT_FALSE(net_.connected());
    // Opening connects without a call, and the hook runs for it just as it does for a connection
    // made by a call: the third run.
    net_.open();
    EXPECT_TRUE(net_.connected());
    EXPECT_EQ(3, beforeConnectRuns_);
}

TEST_F(NetConnectionTest, AccessTokenTravelsAsBearerToken) {
    answerResult(QJsonValue::Null);
    setAccessToken(QStringLiteral("s3cr3t-token"));
    ASSERT_TRUE(net_.call(QStringLiteral("GetTipo"), {QString()}).ok);
    const auto requests = seen();
    ASSERT_EQ(1u, requests.size());
    EXPECT_TRUE(requests[0].hasAuthorization);
    EXPECT_EQ("Bearer s3cr3t-token", requests[0].authorization);
}

// An error object is taken from a reply with status 500 as well as 200, so the server's own text
// reaches the user either way. An empty message is replaced by a general one that carries the
// code, here -32000.
TEST_F(NetConnectionTest, JsonRpcErrorComesBackWithTheServersMessage) {
    struct {
        int status;
        const char* message;
        const char* expected;
    } cases[] = {
        {200, "O orçamento foi alterado por outro usuário.",
         "O orçamento foi alterado por outro usuário."},
        {500, "Falha ao gravar o orçamento.", "Falha ao gravar o orçamento."},
        {200, "", "O servidor de aplicação informou um erro (código -32000)."},
    };
    for (const auto& c : cases) {
        answer([&c](const httplib::Request& req, httplib::Response& res) {
            const QJsonObject error{{"code", -32000}, {"message", QString::fromUtf8(c.message)}};
            res.status = c.status;
            res.set_content(
                json({{"jsonrpc", "2.0"}, {"error", error}, {"id", parse(req.body).value("id")}}),
                "application/json");
        });
        const ServerReply reply = net_.call(QStringLiteral("SetConfirmar"), {});
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(-32000, reply.errorCode);
        EXPECT_EQ(QString::fromUtf8(c.expected), reply.errorMessage) << c.status;
    }
}

// Each body breaks one rule of a valid reply: not JSON, not an object, result and error both
// missing or both present, wrong version, foreign or missing id, malformed error. The 503 row has
// a faultless body and is refused for its status alone.
TEST_F(NetConnectionTest, GarbageRepliesAreFailuresWithAPortugueseText) {
    struct {
        int status;
        std::string body;
    } cases[] = {
        {200, "isto não é JSON"},
        {200, ""},
        {200, "[1,2,3]"},
        {200, R"({})"},
        {200, R"({"jsonrpc":"2.0","id":ID})"},
        {200, R"({"jsonrpc":"2.0","result":1,"error":{"code":1,"message":"x"},"id":ID})"},
        {200, R"({"jsonrpc":"1.0","result":1,"id":ID})"},
        {200, R"({"jsonrpc":"2.0","result":1,"id":999999})"},
        {200, R"({"jsonrpc":"2.0","result":1})"},
        {200, R"({"jsonrpc":"2.0","error":"falhou","id":ID})"},
        {200, R"({"jsonrpc":"2.0","error":{"message":"sem código"},"id":ID})"},
        {404, "Not Found"},
        {502, "<html>Bad Gateway</html>"},
        {503, R"({"jsonrpc":"2.0","result":1,"id":ID})"},
    };
    for (const auto& c : cases) {
        answer([&c](const httplib::Request& req, httplib::Response& res) {
            std::string body = c.body;
            // Puts the request's real id where a row says ID, so that the row is refused for the
            // defect it shows and not for a wrong id. The search is case-sensitive and passes over
            // the "id" key; rows without the marker go out unchanged.
            const auto at = body.find("ID");
            if (at != std::string::npos)
                body.replace(at, 2, std::to_string(parse(req.body).value("id").toInteger()));
            res.status = c.status;
            res.set_content(body, "application/json");
        });
        ServerReply reply;
        ASSERT_NO_THROW(reply = net_.call(QStringLiteral("GetOrcamento"), {}));
        EXPECT_FALSE(reply.ok) << c.status << ' ' << c.body;
        // Failures the client finds itself have codes below -33000, which keeps them apart from
        // codes a server sends, such as -32000 above.
        EXPECT_LT(reply.errorCode, -33000) << c.body;
        EXPECT_TRUE(reply.errorMessage.contains(QStringLiteral("servidor de aplicação")))
            << reply.errorMessage.toStdString();
        // With a status other than 200 the text must name it, which tells a 404 from a 502 for
        // whoever reads the message.
        if (c.status != 200) {
            EXPECT_TRUE(reply.errorMessage.contains(QString::number(c.status)))
                << reply.errorMessage.toStdString();
        }
    }
}

TEST_F(NetConnectionTest, ServerDownIsAClearFailure) {
    answerResult(QJsonValue::Null);
    // Stopped and joined before the call, so that nothing listens on the port any more when the
    // client tries it.
    server_.stop();
    thread_.join();
    const ServerReply reply = net_.call(QStringLiteral("GetOrcamento"), {});
    EXPECT_FALSE(reply.ok);
    EXPECT_LT(reply.errorCode, -33000);
    EXPECT_TRUE(reply.errorMessage.startsWith(
        QStringLiteral("Não foi possível conectar ao servidor de aplicação")))
        << reply.errorMessage.toStdString();
    EXPECT_TRUE(reply.errorMessage.contains(QString::number(port_)));
}

namespace {

// A loopback port where no server answers: the socket is bound (so no other
// program takes the port) but not listening, and a connection is refused.
class DeadPort {
  public:
    // The zeroed address asks for port 0, which lets the system choose a free one, and getsockname
    // reads back which it was. port_ stays 0 if either step fails.
    DeadPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~DeadPort() { ::close(fd_); }
    int port() const { return port_; }

  protected:
    int fd_;
    int port_ = 0;
};

// A server that takes a request whole and closes the connection without a
// reply, as a server that fails in the middle of a call does.
class DroppingServer : public DeadPort {
  public:
    // The base class has already bound the port; listening is what turns it from refusing
    // connections into accepting them.
    DroppingServer() {
        ::listen(fd_, 4);
        thread_ = std::thread([this] {
            for (;;) {
                // Blocks until a client comes, or fails once the destructor shuts the socket down,
                // which ends the thread.
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0)
                    return;
                // Counts a connection once bytes have arrived on it, so one that is opened and
                // closed without sending anything is not taken for a request.
                char buf[8192];
                if (::recv(c, buf, sizeof buf, 0) > 0)
                    ++requests;
                ::close(c);
            }
        });
    }
    // On Linux the shutdown wakes the blocked accept. The thread is joined here, before the base
    // destructor closes fd_, so it never works on a closed descriptor.
    ~DroppingServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
    }
    std::atomic<int> requests{0};

  private:
    std::thread thread_;
};

ServerAddress loopback(int port) {
    return {QStringLiteral("127.0.0.1"), port};
}

} // namespace

// The first server refuses the connection, so nothing was sent and trying the next one cannot run
// the call twice. The later calls must stay on the server that answered instead of starting again
// at the head of the list.
TEST_F(NetConnectionTest, ACallMovesToTheNextServerWhenOneIsDownAndTheNextCallsStayThere) {
    answerResult(QStringLiteral("ok"));
    DeadPort down;
    ASSERT_GT(down.port(), 0);
    net_.BeforeConnect = [&](TNetConnection& c) {
        ++beforeConnectRuns_;
        c.Servers = {loopback(down.port()), loopback(port_)};
    };
    for (int i = 0; i < 3; ++i) {
        const ServerReply reply = net_.call(QStringLiteral("GetTipo"), {""});
        ASSERT_TRUE(reply.ok) << reply.errorMessage.toStdString();
    }
    EXPECT_EQ(3u, seen().size());
    EXPECT_EQ(loopback(port_), net_.currentServer());
    // A reconnection keeps the server the calls moved to.
    net_.close();
    ASSERT_TRUE(net_.call(QStringLiteral("GetTipo"), {""}).ok);
    // Two runs: one for the first connection, including its move to the second server, and one
    // after close(). Moving along the list does not run the hook again. The second run assigned
    // the same list with the dead server first, and the choice still held.
    EXPECT_EQ(2, beforeConnectRuns_);
    EXPECT_EQ(loopback(port_), net_.currentServer());
    EXPECT_EQ(4u, seen().size());
}

// The counterpart of the test above: here the connection succeeds and the request is delivered.
// The server may have carried it out before hanging up, so sending it elsewhere could apply it
// twice; the caller gets a failure that names the server instead.
TEST_F(NetConnectionTest, ARequestThatReachedAServerIsNeverSentToAnother) {
    answerResult(QStringLiteral("ok"));
    // Held by pointer so that the test can take this server down halfway through.
    auto dropping = std::make_unique<DroppingServer>();
    // Copied out because the hook still needs the number after the server object is destroyed.
    const int droppingPort = dropping->port();
    net_.BeforeConnect = [&](TNetConnection& c) {
        c.Servers = {loopback(droppingPort), loopback(port_)};
    };
    const ServerReply reply = net_.call(QStringLiteral("SetConfirmar"), {});
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.errorMessage.contains(QStringLiteral("foi interrompida")))
        << reply.errorMessage.toStdString();
    EXPECT_TRUE(reply.errorMessage.contains(QString::number(droppingPort)));
    EXPECT_EQ(1, dropping->requests.load());
    EXPECT_TRUE(seen().empty()) << "the call was sent a second time";

    // That server is gone now: the next call moves on.
    dropping.reset();
    // The same port now refuses the connection, so nothing reaches a server there and moving on is
    // allowed again.
    const ServerReply next = net_.call(QStringLiteral("GetTipo"), {""});
    EXPECT_TRUE(next.ok) << next.errorMessage.toStdString();
    EXPECT_EQ(1u, seen().size());
}

TEST_F(NetConnectionTest, EveryServerDownIsOneClearFailureNamingThemAll) {
    // Both sockets stay bound for the whole test, so the two ports differ and the message must
    // list them in the order of Servers.
    DeadPort a, b;
    net_.BeforeConnect = [&](TNetConnection& c) {
        c.Servers = {loopback(a.port()), loopback(b.port())};
    };
    const ServerReply reply = net_.call(QStringLiteral("GetTipo"), {""});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(QStringLiteral("Não foi possível conectar a nenhum dos servidores de aplicação "
                             "(127.0.0.1:%1, 127.0.0.1:%2). Verifique se eles estão no ar.")
                  .arg(a.port())
                  .arg(b.port()),
              reply.errorMessage);
}

TEST_F(NetConnectionTest, SlowServerTimesOut) {
    answer([this](const httplib::Request& req, httplib::Response& res) {
        // Holds the reply back for up to three seconds, well past the client's limit of one,
        // unless release_ is set earlier.
        eventos::testing::waitUntil([this] { return release_.load(); }, std::chrono::seconds(3));
        res.set_content(json(resultFor(parse(req.body), 1)), "application/json");
    });
    net_.TimeoutSeconds = 1;
    const auto started = std::chrono::steady_clock::now();
    const ServerReply reply = net_.call(QStringLiteral("GetOrcamento"), {});
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.errorMessage.contains(QStringLiteral("não respondeu")))
        << reply.errorMessage.toStdString();
    // Below the handler's three seconds, so it was the client's own limit that ended the call and
    // not a late reply.
    EXPECT_LT(waited, std::chrono::seconds(3));
    // Lets the waiting handler finish now instead of running out its time.
    release_ = true;
    // The connection is given up; the next call connects again.
    EXPECT_FALSE(net_.connected());
}

// The hook clears the address after SetUp gave a valid one, so the client has to check what the
// hook left behind before it connects.
TEST_F(NetConnectionTest, MissingAddressIsReportedNotCrashed) {
    net_.BeforeConnect = [](TNetConnection& c) {
        c.Host = QString();
        c.Port = 0;
    };
    const ServerReply reply = net_.call(QStringLiteral("GetOrcamento"), {});
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.errorMessage.contains(QStringLiteral("não está configurado")))
        << reply.errorMessage.toStdString();
    EXPECT_TRUE(seen().empty());
}

// With this switch a failure leaves call() as an exception instead of a reply with ok false.
TEST_F(NetConnectionTest, ThrowExceptionTurnsFailuresIntoExceptions) {
    answerRaw(500, "boom", "text/plain");
    net_.ThrowException = true;
    EXPECT_THROW(net_.call(QStringLiteral("GetOrcamento"), {}), std::runtime_error);
}

TEST_F(NetConnectionTest, CheckResultServShowsTheFailureAndAbortsSilently) {
    answer([](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject error{{"code", -32001}, {"message", "Orçamento não encontrado."}};
        res.set_content(
            json({{"jsonrpc", "2.0"}, {"error", error}, {"id", parse(req.body).value("id")}}),
            "application/json");
    });
    ScriptedUi ui;
    ui.expectError("Orçamento não encontrado.");
    const ServerReply reply = net_.call(QStringLiteral("GetItemProd"), {});
    // Stays false only if the exception leaves the block at the check itself, which is what stops
    // the steps that callers write after it.
    bool after = false;
    EXPECT_THROW(
        {
            CheckResultServ(reply, true, 0);
            after = true;
        },
        SilentAbort);
    EXPECT_FALSE(after);
    ui.verify();
}

TEST_F(NetConnectionTest, CheckResultServGivesThePayloadOfASuccess) {
    const QJsonObject packet{
        {"fields",
         QJsonArray{QJsonObject{{"name", "CDTPRECEOREV"}, {"type", "string"}, {"size", 2}}}},
        {"rows", QJsonArray{QJsonArray{"01"}, QJsonArray{"02"}}}};
    // The payload is a list of packets by position, and the null stands for a packet with nothing
    // in it: packetAt gives it back without fields.
    answerResult(QJsonArray{packet, QJsonValue::Null});
    ScriptedUi ui;
    const QJsonValue payload = CheckResultServ(net_.call(QStringLiteral("GetTipo"), {""}), true, 0);
    const auto first = packetAt(payload, 0);
    ASSERT_EQ(1, first.fields.size());
    EXPECT_EQ(QStringLiteral("CDTPRECEOREV"), first.fields[0].name);
    ASSERT_EQ(2, first.rows.size());
    EXPECT_EQ(QStringLiteral("02"), first.rows[1][0].toString());
    EXPECT_TRUE(packetAt(payload, 1).fields.isEmpty());
    EXPECT_TRUE(ui.shown().isEmpty());
}

TEST(PacketAt, TakesPacketsByPosition) {
    const QJsonObject a{
        {"fields", QJsonArray{QJsonObject{{"name", "A"}, {"type", "string"}, {"size", 3}}}},
        {"rows", QJsonArray{QJsonArray{"x"}}}};
    const QJsonObject b{{"fields", QJsonArray{QJsonObject{{"name", "B"}, {"type", "float"}}}},
                        {"rows", QJsonArray{QJsonArray{1.5}, QJsonArray{QJsonValue::Null}}}};
    // Nulls keep their place in the list, so the second copy of the first packet is found at 5 and
    // not at 2. Positions outside the list, 6 and -1, give an empty packet just as a null does,
    // without an error.
    const QJsonArray reply{a, b, QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, a};
    struct {
        int position;
        const char* field; // "" for an empty packet
        int rows;
    } cases[] = {{0, "A", 1}, {1, "B", 2}, {2, "", 0}, {4, "", 0},
                 {5, "A", 1}, {6, "", 0},  {-1, "", 0}};
    for (const auto& c : cases) {
        const auto p = packetAt(reply, c.position);
        EXPECT_EQ(QString::fromUtf8(c.field), p.fields.isEmpty() ? QString() : p.fields[0].name)
            << c.position;
        EXPECT_EQ(c.rows, p.rows.size()) << c.position;
    }
    // A single packet is position 0; a null reply holds nothing.
    EXPECT_EQ(QStringLiteral("B"), packetAt(b, 0).fields[0].name);
    EXPECT_TRUE(packetAt(b, 1).fields.isEmpty());
    EXPECT_TRUE(packetAt(QJsonValue::Null, 0).fields.isEmpty());
}

// A missing packet is empty, but a payload of the wrong shape throws: a bare text or number, a
// list entry that is not an object, or rows that are not a list.
TEST(PacketAt, MalformedPayloadIsAPacketError) {
    using eventos::dataset::PacketError;
    EXPECT_THROW(packetAt(QJsonValue(QStringLiteral("texto")), 0), PacketError);
    EXPECT_THROW(packetAt(QJsonValue(3), 0), PacketError);
    EXPECT_THROW(packetAt(QJsonArray{QStringLiteral("não é pacote")}, 0), PacketError);
    EXPECT_THROW(packetAt(QJsonArray{QJsonObject{{"rows", 1}}}, 0), PacketError);
}

// A peer that reads each request whole and hangs up without a reply, as a
// server does that stops or fails while it runs the call: the request reached
// it, so the client must not send it again. (A stand-in: the real server never
// does this on purpose.)
TEST(NetConnectionNoRetry, ACallThatMayHaveReachedTheServerIsNeverSentTwice) {
    // There is just one server here, so this catches a repeat to the same address, where the
    // fixture's test catches one to the next server in the list.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    ASSERT_EQ(0, ::listen(listener, 16));
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::atomic<int> requests{0};
    std::atomic<bool> done{false};
    std::thread peer([&] {
        while (!done) {
            pollfd p{listener, POLLIN, 0};
            // Waits in steps of 100 ms so that the loop sees done. A blocking accept would leave
            // the thread, and the join below, hanging when no second connection comes.
            if (::poll(&p, 1, 100) != 1)
                continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            std::string seen;
            char buf[4096];
            // Reads until the blank line after the headers has arrived and the last byte closes
            // the JSON body. On empty text the first condition already holds, so back() is not
            // called on an empty string. Two seconds of silence also end the reading.
            while (seen.find("\r\n\r\n") == std::string::npos || seen.back() != '}') {
                pollfd q{fd, POLLIN, 0};
                if (::poll(&q, 1, 2000) != 1)
                    break;
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                seen.append(buf, std::size_t(n));
            }
            // Connections without the method's name in what they sent are not counted, so a bare
            // reconnection does not look like a second call.
            if (seen.find("SetConfirmar") != std::string::npos)
                ++requests;
            ::close(fd);
        }
    });
    // No BeforeConnect hook here: Host and Port set directly are enough to connect.
    TNetConnection net;
    net.ServerName = QString::fromLatin1(kServer);
    net.Host = QStringLiteral("127.0.0.1");
    net.Port = ntohs(addr.sin_port);
    net.TimeoutSeconds = 5;
    const ServerReply reply = net.call(QStringLiteral("SetConfirmar"), {"0001", "0000000001"});
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.errorMessage.contains(QStringLiteral("interrompida")))
        << reply.errorMessage.toStdString();
    // Give a second try the time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    done = true;
    peer.join();
    ::close(listener);
    EXPECT_EQ(1, requests.load());
}
