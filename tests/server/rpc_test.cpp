// The JSON-RPC layer on its own: envelope and encoding checks happen before any
// database is touched, so these run without one.
#include "server/rpc/http_server.h"
#include "server/rpc/jsonrpc.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>

using namespace eventos::server;

namespace {

QJsonObject replyOf(const RpcService& s, const QByteArray& body) {
    return QJsonDocument::fromJson(s.handle(body).body).object();
}

} // namespace

TEST(Utf8, AcceptsWellFormedAndRefusesMalformed) {
    struct {
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"plain ascii", true},
        {"Or\xc3\xa7"
         "amento",
         true},                      // ç
        {"\xe2\x82\xac", true},      // €
        {"\xf0\x9f\x8e\x89", true},  // 🎉
        {"\xc3", false},             // cut sequence
        {"\xc0\xaf", false},         // overlong "/"
        {"\xed\xa0\x80", false},     // surrogate
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\xff", false},
        {"abc\x80", false}, // stray continuation byte
        {QByteArray("a\0b", 3), true},
        {"\xef\xbb\xbf{}", true},    // byte order mark
        {"\xed\x9f\xbf", true},      // U+D7FF, just below the surrogates
        {"\xee\x80\x80", true},      // U+E000, just above them
        {"\xef\xbf\xbf", true},      // U+FFFF, a noncharacter but well-formed
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
        {"\xc1\xbf", false},         // overlong two-byte form
        {"\xe0\x80\xaf", false},     // overlong three-byte "/"
        {"\xe0\x9f\xbf", false},     // overlong U+07FF
        {"\xf0\x80\x80\xaf", false}, // overlong four-byte "/"
        {"\xf0\x8f\xbf\xbf", false}, // overlong U+FFFF
        {"\xed\xbf\xbf", false},     // last surrogate
        {"\xf5\x80\x80\x80", false}, // lead byte past U+10FFFF
        {"\xf0\x9f\x8e", false},     // four-byte sequence cut at the end
        {"\xf0\x9f\x8e"
         "x",
         false},             // cut in the middle
        {"\xe2\x82", false}, // three-byte sequence cut
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, isValidUtf8(c.bytes)) << c.bytes.toHex().constData();
}

TEST(JsonRpc, MalformedEnvelopesGetTheirErrorCodes) {
    MethodRegistry registry;
    registerAllMethods(registry);
    const RpcService service(registry, DatabaseConfig::parse("sqlite:/nonexistent/x.db", nullptr));
    struct {
        QByteArray body;
        int code;
    } cases[] = {
        {"{not json", -32700},
        {"\"just a string\"", -32600},
        {"{\"jsonrpc\":\"1.0\",\"id\":1,\"method\":\"GetTipo\",\"params\":[\"\"]}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"params\":[]}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":5,\"params\":[]}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":{},\"method\":\"GetTipo\",\"params\":[\"\"]}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetTipo\",\"params\":{\"a\":1}}", -32602},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"DropTables\",\"params\":[]}", -32601},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetTipo\",\"params\":[\"\\u00e7\"]}\xff",
         -32700},
        {"[]", -32600},
    };
    for (const auto& c : cases) {
        const QJsonObject reply = replyOf(service, c.body);
        EXPECT_EQ(c.code, reply.value("error").toObject().value("code").toInt())
            << c.body.constData();
        EXPECT_FALSE(reply.value("error").toObject().value("message").toString().isEmpty());
        EXPECT_EQ("2.0", reply.value("jsonrpc").toString());
    }
}

TEST(JsonRpc, WrongArgumentsAreRefusedBeforeTheDatabaseIsOpened) {
    MethodRegistry registry;
    registerAllMethods(registry);
    // The database path does not exist: a check that reached it would answer
    // a database error instead of -32602.
    const RpcService service(registry, DatabaseConfig::parse("sqlite:/nonexistent/x.db", nullptr));
    const char* bodies[] = {
        R"({"jsonrpc":"2.0","id":7,"method":"GetTipo","params":[]})",
        R"({"jsonrpc":"2.0","id":7,"method":"GetTipo","params":["", ""]})",
        R"({"jsonrpc":"2.0","id":7,"method":"GetTipo","params":[12]})",
        R"({"jsonrpc":"2.0","id":7,"method":"GetItemProd","params":["0001", "0000000001", {"x":1}]})",
        R"({"jsonrpc":"2.0","id":7,"method":"SetObsExt","params":["not a packet"]})",
        R"({"jsonrpc":"2.0","id":7,"method":"SetObsExt","params":[{"fields":"x","changes":[]}]})",
        R"({"jsonrpc":"2.0","id":7,"method":"SetObsExt","params":[{"fields":[{"name":"A","type":"zzz"}],"changes":[]}]})",
    };
    for (const char* body : bodies) {
        const QJsonObject reply = replyOf(service, body);
        EXPECT_EQ(-32602, reply.value("error").toObject().value("code").toInt()) << body;
        EXPECT_EQ(7, reply.value("id").toInt()) << body;
    }
}

TEST(JsonRpc, NotificationsGetNoReplyBody) {
    MethodRegistry registry;
    registerAllMethods(registry);
    const RpcService service(registry, DatabaseConfig::parse("sqlite:/nonexistent/x.db", nullptr));
    const RpcReply r = service.handle(R"({"jsonrpc":"2.0","method":"NoSuchMethod","params":[]})");
    EXPECT_EQ(204, r.httpStatus);
    EXPECT_TRUE(r.body.isEmpty());
}

TEST(JsonRpc, EveryMethodOfTheContractIsRegistered) {
    MethodRegistry registry;
    registerBudgetMethods(registry);
    for (const char* name : {"GetOrcamento", "GetItemProd", "GetGeral", "GetTipo",
                             "GetPrxOrcamento", "SetConfirmar", "SetObsExt", "SetDeletar"})
        EXPECT_NE(nullptr, registry.find(name)) << name;
}

TEST(Listen, OnlyLoopbackAddressesCountAsLocal) {
    struct {
        const char* host;
        bool loopback;
    } cases[] = {{"127.0.0.1", true},  {"127.1.2.3", true},    {"localhost", true},
                 {"::1", true},        {"0.0.0.0", false},     {"10.0.0.5", false},
                 {"128.0.0.1", false}, {"127.0.0.256", false}, {"example.com", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.loopback, isLoopbackAddress(c.host)) << c.host;
}

TEST(DatabaseUrl, PasswordsOnTheCommandLineAreRefused) {
    QString error;
    const auto pg = DatabaseConfig::parse("postgresql://ana@db.local:5433/eventos", &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(Backend::Postgres, pg.backend);
    EXPECT_EQ("ana", pg.user);
    EXPECT_EQ("db.local", pg.host);
    EXPECT_EQ(5433, pg.port);
    EXPECT_EQ("eventos", pg.name);
    DatabaseConfig::parse("postgresql://ana:segredo@db.local:5433/eventos", &error);
    EXPECT_TRUE(error.contains("senha")) << error.toStdString();
    EXPECT_FALSE(error.contains("segredo"));
    const auto lite = DatabaseConfig::parse("sqlite:/tmp/a b.db", &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ("/tmp/a b.db", lite.path);
    DatabaseConfig::parse("mysql://x", &error);
    EXPECT_FALSE(error.isEmpty());
}

TEST(JsonRpc, ABatchPastItsReplyBoundLeavesTheRestUnrunAndSaysSo) {
    static std::atomic<int> runs{0};
    runs = 0;
    MethodRegistry registry;
    registry.add("Grande", {}, Access::Read, [](CallContext&, const Args&) -> QJsonValue {
        ++runs;
        return QString(1 << 20, QLatin1Char('x'));
    });
    QTemporaryDir dir;
    const RpcService service(registry,
                             DatabaseConfig::parse("sqlite:" + dir.filePath("x.db"), nullptr));
    QJsonArray batch;
    for (int id = 1; id <= 30; ++id)
        batch.append(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", "Grande"}});
    batch.append(QJsonObject{{"jsonrpc", "2.0"}, {"method", "Grande"}}); // a notification
    const RpcReply r = service.handle(QJsonDocument(batch).toJson(QJsonDocument::Compact));
    Db::closeForThread();
    const QJsonArray replies = QJsonDocument::fromJson(r.body).array();
    ASSERT_EQ(30, replies.size());
    const int run = runs.load();
    EXPECT_GE(qsizetype(run) << 20, kMaxBatchReplyBytes);
    EXPECT_LT(run, 30);
    for (int i = 0; i < 30; ++i) {
        const QJsonObject reply = replies.at(i).toObject();
        EXPECT_EQ(i + 1, reply.value("id").toInt());
        EXPECT_EQ(i < run, reply.contains("result")) << i;
        if (i >= run) {
            EXPECT_EQ(-32004, reply.value("error").toObject().value("code").toInt()) << i;
            EXPECT_TRUE(reply.value("error").toObject().value("message").toString().contains(
                "não executada"));
        }
    }
}

// A confirmed budget must survive a power cut: SQLite syncs its log at every
// commit (synchronous=FULL, 2), not only at checkpoints (NORMAL, 1).
TEST(Durability, SqliteConnectionsSyncEveryCommit) {
    QTemporaryDir dir;
    Db db(DatabaseConfig::parse("sqlite:" + dir.filePath("x.db"), nullptr));
    QSqlQuery q = db.exec("PRAGMA synchronous");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(2, q.value(0).toInt());
    QSqlQuery mode = db.exec("PRAGMA journal_mode");
    ASSERT_TRUE(mode.next());
    EXPECT_EQ("wal", mode.value(0).toString());
}
