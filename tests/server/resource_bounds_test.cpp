// What one client can make the server hold: the prepared statements of a
// connection, and the calls and reply of one batch. Memory is read from /proc.
#include "tests/server/proc_memory.h"
#include "tests/server/server_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cstdio>

using namespace eventos::servertest;

class ResourceBounds : public ServerTest {};

// Each length of a list of codes is a statement of its own.
TEST_F(ResourceBounds, CodeListsOfEveryLengthKeepABoundedStatementCache) {
    ServerProcess one;
    // Quiet: a thousand call lines would say nothing here.
    one.start(db_->url(), /*demo=*/false, {"--threads", "1", "--log-level", "quiet"});
    RpcClient client(one.port());
    ASSERT_TRUE(
        client.call("GetOrcamento", {"0001", "001", "", "", "T", "", "", "T"}).contains("result"));
    const long before = residentKiB(one.pid());
    QStringList codes;
    for (int n = 1; n <= 1000; ++n) {
        codes << QString::asprintf("%03d", n);
        const QJsonObject reply =
            client.call("GetOrcamento", {"0001", codes.join(','), "", "", "T", "", "", "T"});
        ASSERT_TRUE(reply.contains("result")) << n;
    }
    const long after = residentKiB(one.pid());
    std::printf("resident memory of a one-worker server: %ld KiB before, %ld KiB after code "
                "lists of 1 to 1,000 codes\n",
                before, after);
    if (kMemoryMeasurable) {
        EXPECT_LT(after - before, 32 * 1024);
    }
    one.stop();
}

// 50,000 calls in one 4.9 MB batch once held a worker for 28 s and the
// server's memory past a gigabyte: past the bound the batch is refused whole.
TEST_F(ResourceBounds, ABatchOfTooManyCallsIsRefusedWhole) {
    const QByteArray call = R"({"jsonrpc":"2.0","id":1,"method":"GetTipo","params":[""]})";
    const auto batchOf = [&](int n) {
        QByteArray b = "[";
        for (int i = 0; i < n; ++i)
            b += (i ? "," : "") + call;
        return b + "]";
    };
    const HttpResult huge = rpc().post(batchOf(50000));
    EXPECT_EQ(200, huge.status);
    const QJsonObject error = huge.json.value("error").toObject();
    EXPECT_EQ(-32600, error.value("code").toInt()) << huge.body.left(300).constData();
    EXPECT_TRUE(error.value("message").toString().contains("máximo é 100"));
    EXPECT_EQ(-32600,
              rpc().post(batchOf(101)).json.value("error").toObject().value("code").toInt());
    const HttpResult most = rpc().post(batchOf(100));
    EXPECT_EQ(100, QJsonDocument::fromJson(most.body).array().size());
    std::printf("peak memory of the server after a batch of 50,000 calls: %ld KiB\n",
                peakKiB(server_.pid()));
}
