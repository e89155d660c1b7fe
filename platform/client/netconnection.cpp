#include "platform/client/netconnection.h"

#include <atomic>

#include "platform/client/abort.h"
#include "platform/client/session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace eventos::client {

namespace {

// Transport failures carry codes below the range JSON-RPC 2.0 reserves for
// itself (-32768 .. -32000), so a caller can tell them from the server's own.
enum TransportCode {
    kNotConfigured = -33001,
    kUnreachable = -33002,
    kTimedOut = -33003,
    kInterrupted = -33004,
    kHttpStatus = -33005,
    kBadReply = -33006,
};

ServerReply failure(int code, const QString& message) {
    ServerReply r;
    r.ok = false;
    r.errorCode = code;
    r.errorMessage = message;
    return r;
}

// Reads a JSON-RPC 2.0 response object. A reply that breaks the protocol is
// reported as such, never taken for a success.
ServerReply parseReply(const std::string& body, qint64 requestId, bool* wellFormed) {
    *wellFormed = false;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return failure(kBadReply, QStringLiteral("O servidor de aplicação enviou uma resposta "
                                                 "inválida (não é JSON-RPC)."));
    const QJsonObject obj = doc.object();
    // Presence is tested, not the value: "result": null is a valid success, while a reply with
    // both members or with neither is rejected below.
    const bool hasResult = obj.contains(QLatin1String("result"));
    const bool hasError = obj.contains(QLatin1String("error"));
    const QJsonValue id = obj.value(QLatin1String("id"));
    // The reply to request 7 must carry the number 7; the text "7" does not match. A double holds
    // whole numbers exactly up to 2^53, so the comparison is exact for any id below that.
    const bool idMatches = id.isDouble() && static_cast<qint64>(id.toDouble()) == requestId;
    // A server that could not read the request answers with a null id.
    const bool idAcceptable = idMatches || (hasError && id.isNull());
    if (obj.value(QLatin1String("jsonrpc")).toString() != QLatin1String("2.0") ||
        hasResult == hasError || !idAcceptable)
        return failure(kBadReply, QStringLiteral("O servidor de aplicação enviou uma resposta "
                                                 "inválida (protocolo JSON-RPC 2.0 violado)."));
    if (hasResult) {
        *wellFormed = true;
        ServerReply r;
        r.ok = true;
        r.result = obj.value(QLatin1String("result"));
        return r;
    }
    // wellFormed stays false until the code is known to be a number, because call() shows the
    // server's own error under a non-200 status only when that flag is set.
    const QJsonValue error = obj.value(QLatin1String("error"));
    if (!error.isObject() || !error.toObject().value(QLatin1String("code")).isDouble())
        return failure(kBadReply, QStringLiteral("O servidor de aplicação enviou uma resposta "
                                                 "inválida (erro sem código)."));
    *wellFormed = true;
    const QJsonObject e = error.toObject();
    const int code = e.value(QLatin1String("code")).toInt();
    QString message = e.value(QLatin1String("message")).toString().trimmed();
    if (message.isEmpty())
        message = QStringLiteral("O servidor de aplicação informou um erro (código %1).").arg(code);
    return failure(code, message);
}

// How long the server keeps an idle connection open, from its
// "Keep-Alive: timeout=N" (RFC 9110 names the header; N in seconds).
std::optional<std::chrono::seconds> keepAliveTimeout(const httplib::Response& res) {
    const std::string v = res.get_header_value("Keep-Alive");
    const auto at = v.find("timeout=");
    if (at == std::string::npos)
        return std::nullopt;
    const int seconds = std::atoi(v.c_str() + at + 8);
    if (seconds <= 0)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

} // namespace

struct TNetConnection::Impl {
    std::unique_ptr<httplib::Client> client;
    QList<ServerAddress> servers; // as of the last open()
    int current = 0;              // kept across calls and reconnections
    qint64 nextId = 1;
    // A kept-alive connection idle for nearly as long as the server keeps it
    // is not used again: a request sent just as the server closes it would be
    // lost, and whether the server had run it could not be known. Such a call
    // goes out on a new connection instead, which is always safe.
    std::chrono::steady_clock::time_point lastReply;
    std::optional<std::chrono::seconds> serverIdleTimeout;
    bool mayBeStale() const {
        if (!serverIdleTimeout)
            return false;
        const auto margin = std::min<std::chrono::steady_clock::duration>(std::chrono::seconds(1),
                                                                          *serverIdleTimeout / 2);
        return std::chrono::steady_clock::now() - lastReply >= *serverIdleTimeout - margin;
    }
};

TNetConnection::TNetConnection() : d(std::make_unique<Impl>()) {}

// Defined here and not in the header because unique_ptr needs the complete Impl to delete it.
TNetConnection::~TNetConnection() {
    close();
}

void TNetConnection::open() {
    close();
    if (BeforeConnect)
        BeforeConnect(*this);
    QList<ServerAddress> servers = Servers;
    if (servers.isEmpty())
        servers = {{Host, Port}};
    for (ServerAddress& a : servers)
        a.host = a.host.trimmed();
    // The same list again (a reconnection) keeps the server the calls moved to.
    if (servers != d->servers) {
        d->servers = servers;
        d->current = 0;
    }
    connectCurrent();
}

void TNetConnection::connectCurrent() {
    close();
    const ServerAddress& a = d->servers.at(d->current);
    if (a.host.isEmpty() || a.port <= 0 || a.port > 65535)
        return; // call() reports the missing address
    auto client = std::make_unique<httplib::Client>(a.host.toStdString(), a.port);
    client->set_keep_alive(true);
    // Small requests on a kept-alive connection would otherwise wait for the
    // peer's delayed ACK (Nagle), some 40 ms per call.
    client->set_tcp_nodelay(true);
    const int timeout = TimeoutSeconds > 0 ? TimeoutSeconds : 60;
    // With other servers to go to, a machine that does not answer at all is
    // given up sooner than a call that runs long.
    client->set_connection_timeout(d->servers.size() > 1 ? std::min(timeout, 5) : timeout);
    client->set_read_timeout(timeout);
    client->set_write_timeout(timeout);
    d->client = std::move(client);
    d->serverIdleTimeout.reset();
}

void TNetConnection::close() {
    if (d->client)
        d->client->stop();
    d->client.reset();
}

bool TNetConnection::connected() const {
    // True means that a client is prepared, not that the server was reached.
    return d->client != nullptr;
}

ServerAddress TNetConnection::currentServer() const {
    if (d->servers.isEmpty())
        return {Host.trimmed(), Port};
    return d->servers.at(d->current);
}

namespace {
std::atomic<long long> g_waitCalls{0};
std::atomic<long long> g_waitNanos{0};

// Relaxed order is enough because the two totals are independent sums and guard no other data. A
// reader on another thread may see a call counted before its time is added.
void recordServerWait(std::chrono::steady_clock::duration elapsed) {
    g_waitCalls.fetch_add(1, std::memory_order_relaxed);
    g_waitNanos.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count(),
                          std::memory_order_relaxed);
}
} // namespace

ServerWaitTotals serverWaitTotals() {
    return {g_waitCalls.load(std::memory_order_relaxed),
            g_waitNanos.load(std::memory_order_relaxed)};
}

ServerReply TNetConnection::call(const QString& method, const QJsonArray& params) {
    return callJson(method, QJsonDocument(params).toJson(QJsonDocument::Compact));
}

ServerReply TNetConnection::callJson(const QString& method, const QByteArray& paramsJson) {
    if (!connected())
        open();
    ServerReply reply;
    if (!connected()) {
        const ServerAddress a = currentServer();
        reply = failure(kNotConfigured,
                        QStringLiteral("O endereço do servidor de aplicação não está configurado "
                                       "(servidor \"%1\", porta %2).")
                            .arg(a.host)
                            .arg(a.port));
    } else {
        const qint64 id = d->nextId++;
        // The envelope as QJsonDocument writes it, the params put in as text.
        const QByteArray envelope =
            QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                      {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                      {QStringLiteral("method"), method}})
                .toJson(QJsonDocument::Compact);
        std::string body;
        body.reserve(std::size_t(envelope.size() + paramsJson.size()) + 16);
        body.append(envelope.constData(), std::size_t(envelope.size() - 1)); // without its "}"
        body += ",\"params\":";
        body.append(paramsJson.constData(), std::size_t(paramsJson.size()));
        body += '}';
        // Each server once at most, from the current one on.
        const int count = int(d->servers.size());
        bool sent = false;
        for (int tried = 1;; ++tried) {
            reply = post(method, body, id, &sent);
            if (sent || tried == count)
                break;
            d->current = (d->current + 1) % count;
            connectCurrent();
        }
        if (!sent && count > 1) {
            QStringList all;
            for (const ServerAddress& a : std::as_const(d->servers))
                all << a.text();
            reply = failure(kUnreachable,
                            QStringLiteral("Não foi possível conectar a nenhum dos servidores de "
                                           "aplicação (%1). Verifique se eles estão no ar.")
                                .arg(all.join(QStringLiteral(", "))));
        }
    }
    if (!reply.ok && ThrowException)
        throw std::runtime_error(reply.errorMessage.toStdString());
    return reply;
}

ServerReply TNetConnection::post(const QString& method, const std::string& body, qint64 id,
                                 bool* sent) {
    *sent = true;
    if (!connected()) {
        *sent = false;
        const ServerAddress a = currentServer();
        return failure(kNotConfigured,
                       QStringLiteral("O endereço do servidor de aplicação não está configurado "
                                      "(servidor \"%1\", porta %2).")
                           .arg(a.host)
                           .arg(a.port));
    }
    const std::string path = "/rpc/" + QUrl::toPercentEncoding(ServerName).toStdString();
    httplib::Headers headers{{"Accept", "application/json"}};
#ifdef CPPHTTPLIB_ZLIB_SUPPORT
    // Large replies (a budget's lines) come gzip-compressed, which a slow
    // link between branches needs; httplib inflates them on arrival.
    headers.emplace("Accept-Encoding", "gzip");
#endif
    const QString token = AccessToken();
    if (!token.isEmpty())
        headers.emplace("Authorization", "Bearer " + token.toStdString());

    // httplib itself opens a new connection when the server has already
    // closed the old one; this covers the moment just before it does.
    if (d->mayBeStale())
        d->client->stop();
    const auto started = std::chrono::steady_clock::now();
    httplib::Result res = d->client->Post(path, headers, body, "application/json");
    const auto elapsed = std::chrono::steady_clock::now() - started;
    recordServerWait(elapsed);
    const QString where = currentServer().text();
    const int timeout = TimeoutSeconds > 0 ? TimeoutSeconds : 60;

    ServerReply reply;
    if (!res) {
        const httplib::Error err = res.error();
        // No connection was made: the request is still here, whole.
        *sent = err != httplib::Error::Connection && err != httplib::Error::ConnectionTimeout;
        const bool timedOut =
            err == httplib::Error::ConnectionTimeout ||
            ((err == httplib::Error::Read || err == httplib::Error::Write) &&
             elapsed >= std::chrono::seconds(timeout) - std::chrono::milliseconds(100));
        if (timedOut)
            reply =
                failure(kTimedOut, QStringLiteral("O servidor de aplicação (%1) não respondeu no "
                                                  "tempo limite de %2 s.")
                                       .arg(where)
                                       .arg(timeout));
        else if (err == httplib::Error::Connection)
            reply =
                failure(kUnreachable, QStringLiteral("Não foi possível conectar ao servidor de "
                                                     "aplicação (%1). Verifique se ele está no ar.")
                                          .arg(where));
        else
            reply = failure(kInterrupted,
                            QStringLiteral("A comunicação com o servidor de aplicação (%1) "
                                           "foi interrompida.")
                                .arg(where));
        // The next call connects again (and runs BeforeConnect first).
        close();
        return reply;
    }
    d->lastReply = std::chrono::steady_clock::now();
    d->serverIdleTimeout = keepAliveTimeout(*res);
    bool wellFormed = false;
    reply = parseReply(res->body, id, &wellFormed);
    if (res->status != 200 && !(wellFormed && !reply.ok)) {
        // Not a JSON-RPC error we can show: say what the HTTP layer said.
        reply =
            failure(kHttpStatus, QStringLiteral("O servidor de aplicação (%1) recusou a chamada "
                                                "%2 (HTTP %3).")
                                     .arg(where, method)
                                     .arg(res->status));
    }
    return reply;
}

// Returns the payload only for a successful reply; every failure leaves by an exception, so
// callers need no check of their own. An empty message is replaced by one that gives the code.
QJsonValue CheckResultServ(const ServerReply& reply, bool showError, int /*helpContext*/) {
    if (reply.ok)
        return reply.result;
    const QString message =
        reply.errorMessage.isEmpty()
            ? QStringLiteral("O servidor de aplicação informou um erro (código %1).")
                  .arg(reply.errorCode)
            : reply.errorMessage;
    if (showError)
        MensErro(message, true);
    // Not shown here: the caller (or the guard at the event loop) reports it.
    throw std::runtime_error(message.toStdString());
}

eventos::dataset::DataPacket packetAt(const QJsonValue& payload, int n) {
    using eventos::dataset::DataPacket;
    using eventos::dataset::PacketError;
    // A null or absent payload counts as "no data" and gives an empty packet, whereas a text,
    // number or boolean is an error and throws at the end.
    if (payload.isNull() || payload.isUndefined())
        return DataPacket{};
    if (payload.isArray()) {
        const QJsonArray items = payload.toArray();
        if (n < 0 || n >= items.size() || items.at(n).isNull())
            return DataPacket{};
        return eventos::dataset::decodeDataPacket(items.at(n));
    }
    // A single packet stands for an array of one: position 0 decodes it, and any other position
    // gives an empty packet.
    if (payload.isObject())
        return n == 0 ? eventos::dataset::decodeDataPacket(payload) : DataPacket{};
    throw PacketError(QStringLiteral("A resposta do servidor de aplicação não traz pacotes de "
                                     "dados."));
}

} // namespace eventos::client
