#include "server/rpc/http_server.h"

#include "server/rpc/compression.h"

#include <httplib.h>

#include <QStringList>

#include <stdexcept>

#include <netinet/in.h>
#include <sys/socket.h>

namespace eventos::server {

bool isLoopbackAddress(const QString& host) {
    if (host == QLatin1String("localhost") || host == QLatin1String("::1") ||
        host == QLatin1String("[::1]"))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.first() != QLatin1String("127"))
        return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return false;
    }
    return true;
}

namespace {

// Compares without an early exit, so the time taken says nothing about how
// much of a guessed token was right.
bool sameToken(const std::string& a, const std::string& b) {
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

void setJson(httplib::Response& res, int status, const QByteArray& body) {
    res.status = status;
    res.set_content(body.toStdString(), "application/json; charset=utf-8");
}

// A large reply goes out gzip-compressed to a client that asks for it. (The
// media type with its charset is one httplib does not compress by itself.)
void setJson(const httplib::Request& req, httplib::Response& res, int status,
             const QByteArray& body) {
    res.set_header("Vary", "Accept-Encoding");
    if (body.size() >= kCompressFromBytes && acceptsGzip(req.get_header_value("Accept-Encoding"))) {
        std::string packed = gzip(body);
        if (!packed.empty()) {
            res.status = status;
            res.set_header("Content-Encoding", "gzip");
            res.set_content(std::move(packed), "application/json; charset=utf-8");
            return;
        }
    }
    setJson(res, status, body);
}

// The sockets of this process whose local port is `port`: the listening one
// and every connection accepted on it (a client of the same process has the
// port as its peer's, not its own).
template <typename F> void forEachSocketOnPort(int port, F&& f) {
    for (int fd = 0; fd < 4096; ++fd) {
        int accepting = 0;
        socklen_t len = sizeof(accepting);
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &len) != 0)
            continue;
        sockaddr_storage addr{};
        socklen_t alen = sizeof(addr);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0)
            continue;
        int p = -1;
        if (addr.ss_family == AF_INET)
            p = ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
        else if (addr.ss_family == AF_INET6)
            p = ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
        if (p == port)
            f(fd, accepting != 0);
    }
}

// httplib listens with a backlog of 5, so a burst of clients connecting at
// once would wait for SYN retries. Linux takes a second listen() on the
// listening socket as its new backlog.
void widenBacklog(int port) {
    forEachSocketOnPort(port, [](int fd, bool listening) {
        if (listening)
            ::listen(fd, SOMAXCONN);
    });
}

// httplib's workers wait on an idle keep-alive connection for the whole
// keep-alive timeout before they look whether the server is stopping, and the
// stop waits for every worker. Shutting the reading side of the open
// connections ends those waits at once; a request already read still gets its
// reply, and a client sees its idle connection closed, as after a timeout.
void endIdleConnections(int port) {
    forEachSocketOnPort(port, [](int fd, bool listening) {
        if (!listening)
            ::shutdown(fd, SHUT_RD);
    });
}

// Counts the client connections: httplib hands each accepted connection to
// its task queue as one task that serves it until it closes.
class CountingTaskQueue : public httplib::TaskQueue {
  public:
    CountingTaskQueue(httplib::TaskQueue* inner, Metrics& metrics)
        : inner_(inner), metrics_(metrics) {}
    void enqueue(std::function<void()> fn) override {
        metrics_.connectionOpened();
        inner_->enqueue([this, fn = std::move(fn)] {
            fn();
            metrics_.connectionClosed();
        });
    }
    void shutdown() override { inner_->shutdown(); }
    void on_idle() override { inner_->on_idle(); }

  private:
    std::unique_ptr<httplib::TaskQueue> inner_;
    Metrics& metrics_;
};

bool bearerAccepted(const httplib::Request& req, const std::string& token) {
    if (token.empty())
        return true;
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    return auth.compare(0, prefix.size(), prefix) == 0 &&
           sameToken(auth.substr(prefix.size()), token);
}

} // namespace

struct HttpServer::Impl {
    Impl(const MethodRegistry& registry, ServerOptions o)
        : options(std::move(o)), service(registry, options.database),
          ops(options.ops, registry.names(), options.database, std::max(1, options.threads)) {}
    ServerOptions options;
    RpcService service;
    Ops ops;
    httplib::Server server;
    int port = 0; // once bound
};

HttpServer::HttpServer(const MethodRegistry& registry, ServerOptions options)
    : d(std::make_unique<Impl>(registry, std::move(options))) {
    auto& svr = d->server;
    const int threads = std::max(1, d->options.threads);
    svr.new_task_queue = [this, threads] {
        return new CountingTaskQueue(new httplib::ThreadPool(threads), d->ops.metrics());
    };
    svr.set_payload_max_length(d->options.maxBodyBytes);
    svr.set_keep_alive_max_count(1000);
    // A reply goes out as two writes (headers, then body). With Nagle's
    // algorithm on, the body waits for the client's delayed ACK of the headers,
    // some 40 ms on Linux, on every call of a keep-alive connection.
    svr.set_tcp_nodelay(true);
    svr.set_read_timeout(60, 0);
    svr.set_write_timeout(60, 0);

    const std::string token = d->options.accessToken.toStdString();
    svr.Post(kRpcPath, [this, token](const httplib::Request& req, httplib::Response& res) {
        if (!bearerAccepted(req, token)) {
            res.set_header("WWW-Authenticate", "Bearer");
            const QByteArray body = RpcService::errorBody(
                rpc_code::Unauthorized,
                QStringLiteral("Acesso negado: chave de acesso ao servidor ausente ou inválida."));
            setJson(res, 401, body);
            d->ops.recordCalls(peerOf(req),
                               {CallRecord{{}, rpc_code::Unauthorized, 0, body.size()}});
            return;
        }
        QList<CallRecord> calls;
        d->ops.callStarted();
        const RpcReply reply = d->service.handle(
            QByteArray::fromRawData(req.body.data(), qsizetype(req.body.size())), &calls);
        d->ops.callFinished();
        if (reply.body.isEmpty())
            res.status = reply.httpStatus;
        else
            setJson(req, res, reply.httpStatus, reply.body);
        d->ops.recordCalls(peerOf(req), calls);
    });
    d->ops.installRoutes(
        svr, [token](const httplib::Request& req) { return bearerAccepted(req, token); });
    // httplib would inflate a compressed request body past the size limit,
    // which it checks on the compressed bytes only; the client never sends
    // one. Refused before the body is read, so the connection cannot be
    // reused and is closed.
    svr.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        const QByteArray coding =
            QByteArray::fromStdString(req.get_header_value("Content-Encoding")).trimmed().toLower();
        if (coding.isEmpty() || coding == "identity")
            return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("Connection", "close");
        setJson(res, 415,
                RpcService::errorBody(rpc_code::InvalidRequest,
                                      QStringLiteral("O servidor não aceita requisições "
                                                     "compactadas; envie o corpo sem "
                                                     "Content-Encoding.")));
        return httplib::Server::HandlerResponse::Handled;
    });
    // Failures httplib finds itself (body over the limit, unknown path) get a
    // JSON-RPC error body too, so a client always has a message to show.
    svr.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req,
                                                                      httplib::Response& res) {
        d->ops.logRequest(peerOf(req), req.method, req.path, res.status);
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        int code = rpc_code::InvalidRequest;
        QString message;
        switch (res.status) {
        case 413:
            code = rpc_code::TooLarge;
            message = QStringLiteral("A requisição excede o tamanho máximo aceito pelo servidor.");
            break;
        case 404:
            message =
                QStringLiteral("Endereço desconhecido: use POST %1.").arg(QLatin1String(kRpcPath));
            break;
        case 405:
            message = QStringLiteral("Use o método HTTP POST.");
            break;
        default:
            message = QStringLiteral("Requisição HTTP inválida (%1).").arg(res.status);
        }
        res.set_content(RpcService::errorBody(code, message).toStdString(),
                        "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }));
}

HttpServer::~HttpServer() = default;

int HttpServer::bind() {
    const auto& o = d->options;
    if (!isLoopbackAddress(o.host) && o.accessToken.isEmpty())
        throw std::runtime_error(
            "recusado escutar em um endereço que não é local sem chave de acesso: defina "
            "EVENTOS_SERVER_TOKEN ou a chave \"token\" do arquivo de configuração");
    std::string host = o.host.toStdString();
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    int port = o.port;
    if (port == 0) {
        port = d->server.bind_to_any_port(host);
        if (port < 0)
            throw std::runtime_error("não foi possível abrir uma porta em " + host);
    } else if (!d->server.bind_to_port(host, port)) {
        throw std::runtime_error("não foi possível escutar em " + host + ":" +
                                 std::to_string(port));
    }
    widenBacklog(port);
    d->port = port;
    return port;
}

void HttpServer::run() {
    d->server.listen_after_bind();
}

void HttpServer::stop() {
    d->server.stop();
    if (d->port > 0)
        endIdleConnections(d->port);
}

bool HttpServer::isRunning() const {
    return d->server.is_running();
}

} // namespace eventos::server
