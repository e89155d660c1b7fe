// The HTTP side of the real server: bad input of every kind gets a JSON-RPC
// error and the server keeps serving; the access token; clean shutdown.
#include "tests/server/raw_connection.h"
#include "tests/server/server_fixture.h"

#include "server/rpc/compression.h"

#include <QJsonDocument>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <httplib.h>

using namespace eventos::servertest;

using Connection = eventos::servertest::RawConnection;

// Sends good and bad HTTP requests to a running server process and checks the status, the JSON-RPC
// code and the body that come back. Tests that can live with the default settings use the
// fixture's server through rpc() or server_.port(). Those that need other flags, another
// environment or a refused start launch their own process, mostly on the fixture's database.
// expectServing() follows the bad requests sent to the shared server, so a correct error from a
// server that then stops answering still fails. Raw connections are used where the exact bytes,
// their timing or the life of the connection matter, which an HTTP client would hide.
class Http : public ServerTest {
  protected:
    // The server still answers a normal call.
    void expectServing() {
        EXPECT_FALSE(eventos::servertest::packetAt(rpc().result("GetTipo", {""})).rows.isEmpty());
    }
};

// The codes are the standard JSON-RPC ones: -32700 for text that cannot be parsed, -32600 for a
// bad envelope, -32601 for an unknown method and -32602 for bad arguments.
TEST_F(Http, BadInputGetsAnErrorAndTheServerKeepsServing) {
    // Each body is meant to fail at one stage only, so everything before that stage must stay
    // valid. The UTF-8 case is well-formed JSON apart from two bytes: C3 opens a two-byte sequence
    // and 28 cannot continue it. The last packet declares one field but inserts a row of two
    // values.
    struct {
        const char* what;
        QByteArray body;
        int code;
    } cases[] = {
        {"malformed JSON", "{\"jsonrpc\":\"2.0\",", -32700},
        {"invalid UTF-8",
         "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetTipo\",\"params\":[\"\xc3\x28\"]}", -32700},
        {"wrong envelope", "{\"jsonrpc\":\"2.0\",\"id\":1,\"metodo\":\"GetTipo\"}", -32600},
        {"unknown method", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetTudo\",\"params\":[]}",
         -32601},
        {"too few arguments",
         "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetItemProd\",\"params\":[\"0001\"]}", -32602},
        {"wrong argument type",
         "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetPrxOrcamento\",\"params\":[[1]]}", -32602},
        {"packet that does not parse",
         "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"SetObsExt\",\"params\":[{\"fields\":[{"
         "\"name\":\"CDFILIAL\","
         "\"type\":\"string\",\"size\":4}],\"changes\":[{\"op\":\"explode\"}]}]}",
         -32602},
        {"packet row of the wrong length",
         "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"SetObsExt\",\"params\":[{\"fields\":[{"
         "\"name\":\"CDFILIAL\","
         "\"type\":\"string\",\"size\":4}],\"changes\":[{\"op\":\"insert\",\"new\":[\"0001\",\"x\"]"
         "}]}]}",
         -32602},
    };
    for (const auto& c : cases) {
        const HttpResult r = rpc().post(c.body);
        // A JSON-RPC failure still travels as HTTP 200; the error is in the body.
        EXPECT_EQ(200, r.status) << c.what;
        // A reply without an error object reads as code 0 here, so it fails the comparison instead
        // of passing unnoticed.
        EXPECT_EQ(c.code, r.json.value("error").toObject().value("code").toInt()) << c.what;
        EXPECT_FALSE(r.json.value("error").toObject().value("message").toString().isEmpty())
            << c.what;
        // Run after each case, not once at the end, so a failure points to the input that caused
        // it.
        expectServing();
    }
    // An unknown path does change the HTTP status, yet the body is still a JSON-RPC error that a
    // client can parse.
    const HttpResult wrongPath = rpc().post("{}", "/rpc/outro");
    EXPECT_EQ(404, wrongPath.status);
    EXPECT_EQ(-32600, wrongPath.json.value("error").toObject().value("code").toInt());
    expectServing();
}

TEST_F(Http, BodyOverTheLimitIsRefused) {
    ServerProcess small;
    // The limit is a start-up flag, so this test needs its own server. 4096 bytes leaves room for
    // an ordinary call, while the 8000-byte argument alone exceeds it.
    small.start(db_->url(), /*demo=*/false, {"--max-body-bytes", "4096"});
    RpcClient client(small.port());
    const QByteArray big = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetTipo\",\"params\":[\"" +
                           QByteArray(8000, 'a') + "\"]}";
    const HttpResult r = client.post(big);
    EXPECT_EQ(413, r.status);
    EXPECT_EQ(-32004, r.json.value("error").toObject().value("code").toInt());
    // The same client calls again after the refusal: a small body must still get through.
    EXPECT_FALSE(packetAt(client.result("GetTipo", {""})).rows.isEmpty());
    small.stop();
    EXPECT_EQ(0, small.exitCode());
}

TEST_F(Http, AccessTokenIsRequiredWhenSet) {
    ServerProcess guarded;
    guarded.start(db_->url(), /*demo=*/false, {}, {{"EVENTOS_SERVER_TOKEN", "s3gr3d0-de-teste"}});
    // Looks for the beginning of the token only, so a shortened copy in the start-up output fails
    // too.
    EXPECT_FALSE(guarded.output().contains("s3gr3d0"));
    RpcClient client(guarded.port());
    // The three calls go from no token to a wrong one to the right one; the first two must give
    // the same code.
    EXPECT_EQ(-32003, client.error("GetTipo", {""}).value("code").toInt());
    client.setToken("errado");
    EXPECT_EQ(-32003, client.error("GetTipo", {""}).value("code").toInt());
    client.setToken("s3gr3d0-de-teste");
    EXPECT_FALSE(packetAt(client.result("GetTipo", {""})).rows.isEmpty());
    guarded.stop();
}

TEST_F(Http, RefusesANonLoopbackAddressWithoutToken) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A token inherited from the environment of whoever runs the tests would defeat the condition
    // being tested.
    env.remove("EVENTOS_SERVER_TOKEN");
    p.setProcessEnvironment(env);
    // With both channels merged, readAll() finds the message whichever stream it was written to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(EVENTOS_SERVER_BIN, {"--listen", "0.0.0.0:0", "--database", db_->url()});
    // A server that accepted the address would keep running, so the wait would time out and fail
    // here.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_NE(0, p.exitCode());
    EXPECT_TRUE(QString::fromUtf8(p.readAll()).contains("chave de acesso"));
}

TEST_F(Http, LargeRepliesAreGzippedOnlyForClientsThatAskForIt) {
    const QByteArray large =
        R"({"jsonrpc":"2.0","id":1,"method":"GetItemProd","params":["0001","0000000001","00"]})";
    const QByteArray small = R"({"jsonrpc":"2.0","id":2,"method":"GetTipo","params":["01"]})";
    const QByteArray plain = rpc().post(large).body; // a client that says nothing
    // Guards the table below: if the large reply shrank under the threshold, its gzip cases would
    // no longer test compression.
    ASSERT_GT(plain.size(), eventos::server::kCompressFromBytes);
    // An error reply could also be long, so the call must really have succeeded.
    ASSERT_TRUE(QJsonDocument::fromJson(plain).object().contains("result"));
    struct {
        const char* what;
        const char* acceptEncoding; // nullptr: no header
        const QByteArray* body;
        bool gzipped;
    } cases[] = {
        {"no Accept-Encoding", nullptr, &large, false},
        {"gzip", "gzip", &large, true},
        {"what browsers send", "gzip, deflate, br", &large, true},
        {"gzip refused", "gzip;q=0, deflate", &large, false},
        {"other codings only", "br", &large, false},
        {"small reply", "gzip", &small, false},
    };
    httplib::Client client("127.0.0.1", server_.port());
    // Otherwise httplib would inflate the body itself, and the checks on the gzip signature and
    // the size would see plain JSON.
    client.set_decompress(false); // the bytes as they travel
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Headers headers;
        if (c.acceptEncoding)
            headers.emplace("Accept-Encoding", c.acceptEncoding);
        const auto res = client.Post("/rpc/ORE03300.rdmLancPadrao", headers, c.body->toStdString(),
                                     "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(200, res->status);
        // httplib returns an empty string for an absent header, so "" means that no encoding was
        // declared.
        EXPECT_EQ(c.gzipped ? "gzip" : "", res->get_header_value("Content-Encoding"));
        // Expected on uncompressed replies as well, since a cache must know that the other form
        // exists for the same request.
        EXPECT_NE(std::string::npos, res->get_header_value("Vary").find("Accept-Encoding"));
        if (c.gzipped) {
            ASSERT_GE(res->body.size(), 2u);
            // 1f 8b are the two bytes that open every gzip stream.
            EXPECT_EQ("\x1f\x8b", res->body.substr(0, 2));
            EXPECT_LT(res->body.size(), std::size_t(plain.size()) / 3);
        } else {
            EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).isNull());
        }
    }
    // httplib's own client inflates what it asked for.
    httplib::Client inflating("127.0.0.1", server_.port());
    const auto res = inflating.Post("/rpc/ORE03300.rdmLancPadrao", {{"Accept-Encoding", "gzip"}},
                                    large.toStdString(), "application/json");
    ASSERT_TRUE(res);
    // The inflated text must equal the uncompressed reply byte for byte, not merely parse.
    EXPECT_EQ(plain.toStdString(), res->body);
}

TEST_F(Http, CompressedRequestsAreRefusedBeforeTheyAreRead) {
    // A few kilobytes of gzip would inflate far past the body limit.
    httplib::Client client("127.0.0.1", server_.port());
    // Makes httplib gzip the request body and declare it in Content-Encoding.
    client.set_compress(true);
    // A run of 100000 spaces shrinks to very little, so the body sent is far smaller than its
    // inflated size.
    const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"GetTipo","params":[")" +
                             std::string(100000, ' ') + R"("]})";
    const auto res = client.Post("/rpc/ORE03300.rdmLancPadrao", body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(415, res->status);
    const QJsonObject error = QJsonDocument::fromJson(QByteArray::fromStdString(res->body))
                                  .object()
                                  .value("error")
                                  .toObject();
    EXPECT_EQ(-32600, error.value("code").toInt());
    EXPECT_TRUE(error.value("message").toString().contains("compactadas"));
    expectServing();
}

#ifdef EVENTOS_TEST_BACKEND_POSTGRES
// "?sslmode=" is handed to libpq: the test cluster speaks no TLS, so a server
// asked for it must not start (it once connected in clear text).
TEST_F(Http, SslModeOfThePostgreSqlUrlIsHonoured) {
    QProcess refused;
    refused.start(EVENTOS_SERVER_BIN,
                  {"--listen", "127.0.0.1:0", "--database", db_->url() + "?sslmode=require"});
    ASSERT_TRUE(refused.waitForFinished(30000));
    EXPECT_EQ(2, refused.exitCode());
    const QString err = QString::fromUtf8(refused.readAllStandardError());
    EXPECT_TRUE(err.contains("SSL")) << err.toStdString();
    // The message must name the option, so the reader learns which part of the URL caused the
    // refusal.
    EXPECT_TRUE(err.contains("?sslmode=require")) << err.toStdString();
    ServerProcess plain;
    // The counterpart: the same URL with TLS disabled starts and serves, so the refusal above
    // comes from the mode and not from having a query string.
    plain.start(db_->url() + "?sslmode=disable", /*demo=*/false);
    EXPECT_FALSE(packetAt(RpcClient(plain.port()).result("GetTipo", {""})).rows.isEmpty());
    plain.stop();
}
#endif

// The server reads a connection in whatever pieces the network delivers, so
// the answer to the same bytes must not depend on where they were cut: each
// case goes once in one write and once cut in two writes apart in time.
TEST_F(Http, TheSameRequestGetsTheSameAnswerHoweverItsBytesAreCut) {
    const std::string call = R"({"jsonrpc":"2.0","id":1,"method":"GetTipo","params":[""]})";
    const std::string head = std::string("POST ") + "/rpc/ORE03300.rdmLancPadrao" +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    const std::string chunkedHead = head + "Transfer-Encoding: chunked\r\n\r\n";
    char size[16];
    // Chunk sizes are written in hexadecimal: the 57 bytes of this call give "39".
    std::snprintf(size, sizeof size, "%zx", call.size());
    // A header of exactly 64 KiB, the most the server takes.
    const std::string lengthField = "Content-Length: " + std::to_string(call.size()) + "\r\n";
    std::string fullHead = head + lengthField + "X-Pad: ";
    // Pads the header to 65536 bytes, not counting the blank line that ends it. The length is read
    // before the padding is appended, so a longer head or length field only means fewer p's.
    fullHead += std::string(64 * 1024 - fullHead.size(), 'p');
    struct {
        const char* what;
        std::string bytes;
        // In the two refused cases the first write already carries more than 1024 bytes of the
        // overlong line. In the accepted one it ends after the first CRLF, splitting the
        // terminator in half.
        std::size_t cut; // where the second write begins
        int status;
    } cases[] = {
        {"chunk-size line past its 1 KiB bound",
         chunkedHead + size + ";x=" + std::string(2000, 'v') + "\r\n" + call + "\r\n0\r\n\r\n",
         chunkedHead.size() + 1500, 400},
        {"trailer field past the 1 KiB bound of a line",
         chunkedHead + size + "\r\n" + call + "\r\n0\r\nX-Fim: " + std::string(2000, 't') +
             "\r\n\r\n",
         chunkedHead.size() + call.size() + 1500, 400},
        {"header of exactly the 64 KiB bound", fullHead + "\r\n\r\n" + call, fullHead.size() + 2,
         200},
    };
    for (const auto& c : cases) {
        Connection whole(server_.port());
        ASSERT_TRUE(whole.send(c.bytes)) << c.what;
        EXPECT_EQ(c.status, whole.readReply().status) << c.what << ", in one write";

        Connection cut(server_.port());
        ASSERT_TRUE(cut.send(c.bytes.substr(0, c.cut))) << c.what;
        // Gives the server time to read the first part alone; without the pause both writes could
        // arrive as one.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cut.send(c.bytes.substr(c.cut)); // the server may have refused already
        EXPECT_EQ(c.status, cut.readReply().status) << c.what << ", in two writes";
    }
    expectServing();
}

// Requests sent one behind the other without waiting (pipelined) are answered
// one by one, in the order they came, on the same connection.
TEST_F(Http, RequestsSentTogetherAreAnsweredInTheirOrder) {
    Connection c(server_.port());
    std::string together;
    for (int id = 1; id <= 3; ++id)
        together += Connection::request(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                                        R"(,"method":"GetTipo","params":[""]})");
    ASSERT_TRUE(c.send(together));
    for (int id = 1; id <= 3; ++id) {
        const Connection::Reply r = c.readReply();
        // Stops at the first bad reply, because the later ones are read from the same stream.
        ASSERT_EQ(200, r.status) << id;
        const QJsonObject reply =
            QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
        // The id sent comes back in the reply, so matching it to the loop counter proves the
        // order.
        EXPECT_EQ(id, reply.value("id").toInt());
        EXPECT_TRUE(reply.contains("result")) << id;
    }
    // A fourth call shows that the connection is still usable after the batch.
    EXPECT_TRUE(c.call(R"({"jsonrpc":"2.0","id":4,"method":"GetTipo","params":[""]})"));
}

TEST_F(Http, StopsCleanlyOnSigterm) {
    server_.stop();
    EXPECT_EQ(0, server_.exitCode());
}

// An idle keep-alive connection must not hold the stop back: httplib's worker
// would otherwise wait out its whole keep-alive timeout (5 s) first.
TEST_F(Http, StopsPromptlyWhileClientsHoldIdleKeepAliveConnections) {
    // Two kinds of idle client: this one has had an answer and is between requests, the other has
    // never sent any.
    Connection served(server_.port());
    ASSERT_TRUE(served.connected());
    ASSERT_TRUE(served.call(R"({"jsonrpc":"2.0","id":1,"method":"GetTipo","params":[""]})"));
    Connection silent(server_.port()); // connected, never sends a byte
    ASSERT_TRUE(silent.connected());

    const auto started = std::chrono::steady_clock::now();
    server_.stop();
    const auto took = std::chrono::steady_clock::now() - started;
    // Two seconds is well under the keep-alive timeout, so waiting that out cannot pass.
    EXPECT_LT(took, std::chrono::seconds(2))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(0, server_.exitCode());
    // The client must also see its connection end, not just the process exit.
    EXPECT_TRUE(served.closedByServer(std::chrono::milliseconds(5000)));
}
