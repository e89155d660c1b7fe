// The call records, the log line and the metrics page on their own (no
// server, no database).
#include "server/rpc/jsonrpc.h"
#include "server/rpc/metrics.h"
#include "server/rpc/ops.h"

#include <gtest/gtest.h>

using namespace eventos::server;

// A batch yields a record for each call in the order of the body, so the indexes below match ids 1
// and 2 and then the call without an id. The outcome of that last call is left unchecked; only its
// reply size is.
TEST(CallRecords, OnePerCallOfABodyWithTheMethodAndOutcome) {
    MethodRegistry registry;
    registerAllMethods(registry);
    const RpcService service(registry, DatabaseConfig::parse("sqlite:/nonexistent/x.db", nullptr));
    QList<CallRecord> calls;
    const RpcReply reply =
        service.handle(R"([{"jsonrpc":"2.0","id":1,"method":"GetTipo","params":[]},)"
                       R"({"jsonrpc":"2.0","id":2,"method":"Inventado","params":[]},)"
                       R"({"jsonrpc":"2.0","method":"GetTipo","params":[1]}])",
                       &calls);
    // Fatal, because the lines below index the list and would read past its end if a record were
    // missing.
    ASSERT_EQ(3, calls.size());
    EXPECT_EQ(QStringLiteral("GetTipo"), calls[0].method);
    EXPECT_EQ(rpc_code::InvalidParams, calls[0].errorCode);
    EXPECT_GT(calls[0].replyBytes, 0);
    EXPECT_TRUE(calls[1].method.isEmpty()); // a name the server does not have is not kept
    EXPECT_EQ(rpc_code::MethodNotFound, calls[1].errorCode);
    EXPECT_EQ(0, calls[2].replyBytes); // a notification gets no reply
    // The records hold the size of each reply alone, without the punctuation of the batch. Two
    // replies need one comma and two brackets, hence 3; the notification adds neither bytes nor a
    // comma.
    EXPECT_EQ(reply.body.size(), calls[0].replyBytes + calls[1].replyBytes + 3); // [ , ]

    // Emptied so that the size of 1 counts the next body alone. Text that cannot be parsed names
    // no call, yet it still leaves one record.
    calls.clear();
    service.handle("{nao e json", &calls);
    ASSERT_EQ(1, calls.size());
    EXPECT_EQ(rpc_code::ParseError, calls[0].errorCode);
}

TEST(CallLine, HoldsTheFieldsAndMarksASlowCall) {
    const QDateTime when(QDate(2027, 1, 2), QTime(12, 17, 52, 123), Qt::UTC);
    const struct {
        CallRecord call;
        // Threshold in milliseconds, while the record holds seconds: 1.5 s becomes 1500.0 ms,
        // which passes 1000 and adds the trailing word.
        int slowMs;
        const char* line;
    } cases[] = {
        {{QStringLiteral("GetTipo"), 0, 0.0032, 845},
         1000,
         "2027-01-02T12:17:52.123Z peer=127.0.0.1:40112 method=GetTipo ms=3.2 outcome=ok "
         "bytes=845"},
        {{QStringLiteral("SetConfirmar"), -32001, 1.5, 120},
         1000,
         "2027-01-02T12:17:52.123Z peer=127.0.0.1:40112 method=SetConfirmar ms=1500.0 "
         "outcome=-32001 bytes=120 slow"},
        {{QString(), -32700, 0.0001, 90},
         1000,
         "2027-01-02T12:17:52.123Z peer=127.0.0.1:40112 method=- ms=0.1 outcome=-32700 bytes=90"},
        {{QStringLiteral("GetTipo"), 0, 30.0, 1},
         0, // 0: nothing is marked
         "2027-01-02T12:17:52.123Z peer=127.0.0.1:40112 method=GetTipo ms=30000.0 outcome=ok "
         "bytes=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QByteArray(c.line),
                  formatCallLine(when, QStringLiteral("127.0.0.1:40112"), c.call, c.slowMs));
}

TEST(MetricsPage, HistogramBucketsAreCumulative) {
    Metrics m({QStringLiteral("GetTipo")});
    // The flag s > 1 makes 3.0 and 60.0 the two errors. Each bucket counts the durations up to its
    // bound: 1 at 0.005, 3 at 0.025 with both 0.02 calls, 4 at 5, and 60.0 appears only in +Inf.
    for (double s : {0.001, 0.02, 0.02, 3.0, 60.0})
        m.recordCall(QStringLiteral("GetTipo"), s > 1, s);
    // A method not given to the constructor is counted under "-", so names sent by clients cannot
    // add series to the page.
    m.recordCall(QStringLiteral("NaoRegistrado"), true, 0.001);
    const QByteArray page = m.render({2, 1, 8}, QStringLiteral("9.9"));
    // The newline added in the check below pins the end of each line; without it an expected value
    // of 1 would also match 10.
    for (const char* line : {
             R"(eventos_rpc_calls_total{method="GetTipo"} 5)",
             R"(eventos_rpc_errors_total{method="GetTipo"} 2)",
             R"(eventos_rpc_call_duration_seconds_bucket{method="GetTipo",le="0.005"} 1)",
             R"(eventos_rpc_call_duration_seconds_bucket{method="GetTipo",le="0.01"} 1)",
             R"(eventos_rpc_call_duration_seconds_bucket{method="GetTipo",le="0.025"} 3)",
             R"(eventos_rpc_call_duration_seconds_bucket{method="GetTipo",le="2.5"} 3)",
             R"(eventos_rpc_call_duration_seconds_bucket{method="GetTipo",le="5"} 4)",
             R"(eventos_rpc_call_duration_seconds_bucket{method="GetTipo",le="10"} 4)",
             R"(eventos_rpc_call_duration_seconds_bucket{method="GetTipo",le="+Inf"} 5)",
             R"(eventos_rpc_call_duration_seconds_count{method="GetTipo"} 5)",
             R"(eventos_rpc_calls_total{method="-"} 1)",
             "eventos_db_connections_open 2",
             "eventos_db_connections_in_use 1",
             "eventos_db_connections_max 8",
             R"(eventos_build_info{version="9.9"} 1)",
         })
        EXPECT_TRUE(page.contains(QByteArray(line) + '\n')) << line << "\n" << page.toStdString();
    EXPECT_FALSE(page.contains("NaoRegistrado"));
}
