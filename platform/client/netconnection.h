#pragma once
// The connection to the application server: blocking JSON-RPC 2.0 calls over
// HTTP (POST /rpc/<ServerName>), keep-alive, a timeout. With ThrowException
// false (the screen's setting) a failed call comes back as a failed reply for
// CheckResultServ to report; transport failures get a Portuguese text.
//
// Given several servers, a call goes to the current one; when that one cannot
// be reached (no connection could be made, so the request never left), the
// call moves to the next, and so do the calls after it. A request that was
// sent is never sent again: a failure after that is reported to the user.
#include "platform/client/session.h"
#include "platform/dataset/packet.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>

namespace eventos::client {

struct ServerReply {
    bool ok = false;
    QJsonValue result;    // the JSON-RPC "result" when ok
    int errorCode = 0;    // the JSON-RPC error code, or a transport code (< -33000)
    QString errorMessage; // Portuguese
};

class TNetConnection {
  public:
    TNetConnection();
    ~TNetConnection();

    QString ServerName; // "ORE03300.rdmLancPadrao"
    QString Host;
    int Port = 0;
    // The servers to use, in order; empty: Host:Port alone.
    QList<ServerAddress> Servers;
    bool ThrowException = false;
    int TimeoutSeconds = 60;
    // Runs before every (re)connection; the screen sets Host and Port here.
    std::function<void(TNetConnection&)> BeforeConnect;

    void open(); // runs BeforeConnect, prepares the keep-alive client
    void close();
    bool connected() const;

    // Calls the method with positional params. Connects first when closed.
    // With ThrowException true a failure throws std::runtime_error instead.
    ServerReply call(const QString& method, const QJsonArray& params);
    // The same with the params already written as a JSON array (packets
    // written by dataPacketJson / changePacketJson), sent as they are.
    ServerReply callJson(const QString& method, const QByteArray& paramsJson);

    // The server the next call goes to.
    ServerAddress currentServer() const;

  private:
    void connectCurrent();
    // One attempt on the current server. *sent is false when no connection
    // could be made, so the server cannot have seen the request.
    ServerReply post(const QString& method, const std::string& body, qint64 id, bool* sent);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// Time every connection of the process spent waiting for the server (from
// sending a request to having its reply's bytes), summed since start: lets a
// benchmark tell the server's share of an operation from the client's own.
struct ServerWaitTotals {
    long long calls = 0;
    long long nanoseconds = 0;
};
ServerWaitTotals serverWaitTotals();

// The payload of a reply (a data packet, an array of packets, a text or null).
// A failed reply shows its message (MensErro) and ends in SilentAbort.
QJsonValue CheckResultServ(const ServerReply& reply, bool showError = true, int helpContext = 0);

// The packet at position n of an array reply (or the reply itself for n = 0
// when it is a single packet); a missing or null position gives an empty packet
// with no fields. Throws PacketError for a malformed packet.
eventos::dataset::DataPacket packetAt(const QJsonValue& payload, int n);

} // namespace eventos::client
