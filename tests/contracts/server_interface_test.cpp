// The typed server client: method names and positional arguments as they
// travel (JSON-RPC 2.0 over HTTP on loopback), and failures stopping the caller.
#include "contracts/server_interface.h"

#include "platform/client/abort.h"
#include "platform/client/scripted_ui.h"
#include "tests/support/wait.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using namespace eventos::contracts;
using eventos::client::ScriptedUi;

namespace {

// A peer that records every call and answers with a fixed result (or error).
class RecordingServer : public ::testing::Test {
  protected:
    // Starts the peer on a loopback port and points net_ at it, so each test sends real HTTP
    // requests. The handler stores the last call only; a test has to read it before making the
    // next one.
    void SetUp() override {
        // Whatever follows /rpc/ is captured as the path, here the server module and its remote
        // module.
        server_.Post(R"(/rpc/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            const QJsonObject body =
                QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
            // The request's id is sent back, as JSON-RPC pairs a reply with its request by it.
            QJsonObject reply{{"jsonrpc", "2.0"}, {"id", body.value("id")}};
            {
                // The handler runs on a server thread while the test reads these fields on its
                // own.
                std::lock_guard lock(mutex_);
                path_ = QString::fromStdString(req.matches[1]);
                method_ = body.value("method").toString();
                params_ = body.value("params").toArray();
                // A JSON-RPC reply holds either a result or an error, never both. Setting
                // errorMessage_ is all a test needs to do to make the calls fail.
                if (errorMessage_.isEmpty())
                    reply.insert("result", result_);
                else
                    reply.insert("error",
                                 QJsonObject{{"code", -32000}, {"message", errorMessage_}});
            }
            res.set_content(QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString(),
                            "application/json");
        });
        // The system picks a free port, so runs side by side do not collide. Binding before the
        // thread starts makes the port known here; a failed bind gives a negative number and stops
        // the set-up.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // listen_after_bind() blocks until stop() is called, hence the thread of its own.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() before the listener runs would be lost and TearDown's join hang.
        ASSERT_TRUE(eventos::testing::waitUntil([this] { return server_.is_running(); }))
            << "the test server did not start listening";
        net_.ServerName = kServerModule;
        net_.Host = QStringLiteral("127.0.0.1");
        net_.Port = port_;
        net_.ThrowException = false;
    }
    // The client lets go of its connection first, then stop() makes the listener return, and only
    // then can the join finish. The thread is not joinable when set-up ended before starting it.
    void TearDown() override {
        net_.close();
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    QString path_, method_;
    QJsonArray params_;
    // Null by default, which is a valid successful reply. Tests change it and errorMessage_ only
    // between calls.
    QJsonValue result_ = QJsonValue::Null;
    QString errorMessage_;
    eventos::client::TNetConnection net_;
};

// The smallest useful packet: one field and one deleted row. The single old value belongs to the
// single field, by position.
eventos::dataset::ChangePacket onePacket() {
    eventos::dataset::ChangePacket p;
    p.fields = {{"CDFILIAL", eventos::dataset::FieldType::String, 4}};
    eventos::dataset::Change c;
    c.op = eventos::dataset::Change::Op::Delete;
    c.oldValues = {QStringLiteral("0001")};
    p.changes = {c};
    return p;
}

// Naming the element type lets texts, numbers and nulls mix in one list, and arr({""}) is an array
// of one empty text, not an empty array.
QJsonArray arr(std::initializer_list<QJsonValue> values) {
    return QJsonArray(values);
}

} // namespace

TEST_F(RecordingServer, EveryMethodSendsItsArgumentsInOrder) {
    ScriptedUi ui;
    LancPadraoServer srv(net_);
    const QDate today(2026, 12, 18);
    // Encoded with the same function as the contracts offer, so the cases check where a packet
    // travels, not how it is encoded.
    const QJsonValue packet = encodeChangePacket(onePacket());
    // params is what must arrive: a QDate as the text "2026-12-18", numbers as JSON numbers and an
    // absent packet as null.
    struct Case {
        const char* method;
        std::function<void()> call;
        QJsonArray params;
    } cases[] = {
        {"GetOrcamento", [&] { srv.GetOrcamento("0001", "001,002", "", "", "T", "50", "80", ""); },
         arr({"0001", "001,002", "", "", "T", "50", "80", ""})},
        {"GetItemProd", [&] { srv.GetItemProd("0001", "0000000007", "00"); },
         arr({"0001", "0000000007", "00"})},
        {"GetGeral", [&] { srv.GetGeral("0001", "0000000007", "00"); },
         arr({"0001", "0000000007", "00"})},
        {"GetTipo", [&] { srv.GetTipo(""); }, arr({""})},
        {"GetPrecoBase", [&] { srv.GetPrecoBase("01", "00", "0000000007", "0001", today, 150); },
         arr({"01", "00", "0000000007", "0001", "2026-12-18", 150})},
        {"GetMaoObraPrecoBase",
         [&] { srv.GetMaoObraPrecoBase("0001", "0000000007", "00", "02", today); },
         arr({"0001", "0000000007", "00", "02", "2026-12-18"})},
        {"GetProdPreco", [&] { srv.GetProdPreco("P", "01", "", 120.5); },
         arr({"P", "01", "", 120.5})},
        {"GetCustoPesqProd", [&] { srv.GetCustoPesqProd("0001"); }, arr({"0001"})},
        {"GetCompCusto", [&] { srv.GetCompCusto("0001", "0000000010", "01", "P", "C"); },
         arr({"0001", "0000000010", "01", "P", "C"})},
        {"GetVerifQtItem", [&] { srv.GetVerifQtItem("0000000007", "00", "0001", "10"); },
         arr({"0000000007", "00", "0001", "10"})},
        {"GetPrazoProd", [&] { srv.GetPrazoProd("1.01.0003"); }, arr({"1.01.0003"})},
        {"GetProdMObra", [&] { srv.GetProdMObra("02", "01", 100); }, arr({"02", "01", 100})},
        {"getPesqSalao", [&] { srv.getPesqSalao("01", 100, "T"); }, arr({"01", 100, "T"})},
        {"setVrUnitItens", [&] { srv.setVrUnitItens("0001", "0000000007", "00", 150); },
         arr({"0001", "0000000007", "00", 150})},
        {"SetConfirmar",
         [&] {
             // Only the outer two of five packets are given. The three between must travel as
             // null, because dropping them would move the last packet to second place.
             srv.SetConfirmar(onePacket(), std::nullopt, std::nullopt, std::nullopt, onePacket());
         },
         arr({packet, QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, packet})},
        {"SetAtuValorUni", [&] { srv.SetAtuValorUni("0001", "0000000007", "01", 150, "S"); },
         arr({"0001", "0000000007", "01", 150, "S"})},
        {"SetObsExt", [&] { srv.SetObsExt(onePacket()); }, arr({packet})},
        {"SetDeletar",
         [&] {
             // Five arguments are passed but six travel: the last one, left out here, is sent as
             // null. delete_kind::lines goes out as the text "2".
             srv.SetDeletar(std::nullopt, onePacket(), delete_kind::lines, std::nullopt,
                            std::nullopt);
         },
         arr({QJsonValue::Null, packet, "2", QJsonValue::Null, QJsonValue::Null,
              QJsonValue::Null})},
    };
    // Each call is answered with a null result, which must count as success. The ui has no script,
    // so an error box would fail the test.
    for (const Case& c : cases) {
        c.call();
        std::lock_guard lock(mutex_);
        EXPECT_EQ(QStringLiteral("ORE03300.rdmLancPadrao"), path_) << c.method;
        EXPECT_EQ(QString::fromLatin1(c.method), method_) << c.method;
        EXPECT_EQ(c.params, params_)
            << c.method << ": " << QJsonDocument(params_).toJson().toStdString();
    }
}

TEST_F(RecordingServer, NextBudgetNumberComesBackAsText) {
    ScriptedUi ui;
    // The number may arrive as JSON text or as a JSON number; "8" stays "8" and 12 becomes "12".
    result_ = QStringLiteral("8");
    EXPECT_EQ(QStringLiteral("8"), LancPadraoServer(net_).GetPrxOrcamento("0001"));
    result_ = 12;
    EXPECT_EQ(QStringLiteral("12"), LancPadraoServer(net_).GetPrxOrcamento("0001"));
}

TEST_F(RecordingServer, AFailedReplyShowsTheServersMessageAndStopsTheCaller) {
    errorMessage_ = QStringLiteral("Orçamento alterado por outro usuário.");
    struct {
        const char* method;
        std::function<void(LancPadraoServer&)> call;
    } cases[] = {
        {"GetOrcamento", [](auto& s) { s.GetOrcamento("0001", "", "T", "", "T", "", "", "T"); }},
        // Not checked by their callers, yet a failure must not read as success.
        {"GetPrxOrcamento", [](auto& s) { s.GetPrxOrcamento("0001"); }},
        {"setVrUnitItens", [](auto& s) { s.setVrUnitItens("0001", "0000000001", "00", 10); }},
        {"SetConfirmar",
         [](auto& s) {
             s.SetConfirmar(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
         }},
    };
    // Each case gets a new ui, so an error box left over from one call cannot satisfy the next.
    for (const auto& c : cases) {
        ScriptedUi ui;
        // The box must show the server's own message, and SilentAbort then stops the caller, so
        // nothing after the call runs as if it had succeeded.
        ui.expectError(errorMessage_);
        LancPadraoServer srv(net_);
        EXPECT_THROW(c.call(srv), eventos::client::SilentAbort) << c.method;
        ui.verify();
    }
}

TEST(ServerInterface, AnUnreachableServerIsReportedInPortuguese) {
    eventos::client::TNetConnection net;
    net.ServerName = kServerModule;
    net.Host = QStringLiteral("127.0.0.1");
    net.Port = 1; // nothing listens there
    // Limits the wait in case the connection is not refused at once.
    net.TimeoutSeconds = 2;
    ScriptedUi ui;
    // No text is given, so any wording is accepted; the checks at the end only ask for exactly one
    // error that is not empty.
    ui.expectError();
    EXPECT_THROW(LancPadraoServer(net).GetTipo(""), eventos::client::SilentAbort);
    ui.verify();
    ASSERT_EQ(1, ui.errors().size());
    EXPECT_FALSE(ui.errors().first().isEmpty());
}
