// The client library (TNetConnection) against the real server: kept-alive
// connections the server closes when idle are replaced without the caller
// noticing, and many desks connected at once do not lock out another one.
#include "platform/client/netconnection.h"
#include "tests/server/server_fixture.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace eventos::servertest;
using eventos::client::TNetConnection;
using namespace std::chrono_literals;

class ClientConnection : public ServerTest {
  protected:
    std::unique_ptr<TNetConnection> desk(int port) {
        auto net = std::make_unique<TNetConnection>();
        net->ServerName = QStringLiteral("ORE03300.rdmLancPadrao");
        net->Host = QStringLiteral("127.0.0.1");
        net->Port = port;
        net->TimeoutSeconds = 30;
        return net;
    }
};

// The server closes an idle connection after 5 s. A call after that, or just
// before it (when the server may be closing it as the request arrives), is
// answered as any other.
TEST_F(ClientConnection, CallsAfterTheServerClosedAnIdleConnectionAreAnswered) {
    auto net = desk(server_.port());
    for (const auto wait : {0ms, 6000ms, 4500ms, 4800ms}) {
        std::this_thread::sleep_for(wait);
        const auto reply = net->call(QStringLiteral("GetTipo"), {""});
        EXPECT_TRUE(reply.ok) << wait.count() << " ms: " << reply.errorMessage.toStdString();
    }
}

TEST_F(ClientConnection, ManyKeptAliveDesksDoNotLockOutAnother) {
    ServerProcess few;
    few.start(db_->url(), /*demo=*/false, {"--threads", "4"});
    std::vector<std::unique_ptr<TNetConnection>> desks;
    for (int i = 0; i < 40; ++i) {
        desks.push_back(desk(few.port()));
        ASSERT_TRUE(desks.back()->call(QStringLiteral("GetTipo"), {""}).ok) << i;
    }
    auto another = desk(few.port());
    another->TimeoutSeconds = 10;
    const auto reply = another->call(QStringLiteral("GetTipo"), {""});
    EXPECT_TRUE(reply.ok) << reply.errorMessage.toStdString();
    for (auto& d : desks)
        EXPECT_TRUE(d->call(QStringLiteral("GetTipo"), {""}).ok);
    few.stop();
}
