#pragma once
// The HTTP side of the server: POST /rpc/ORE03300.rdmLancPadrao, and GET
// /health and GET /metrics for the people who run it (server/rpc/ops.h).
//
// One thread reads and writes every connection without blocking (epoll) and
// hands only complete requests to a fixed pool of workers, each with its own
// database connection. A client that is slow, idle or hostile therefore costs
// a socket and a small buffer, never a worker: the header and the body must
// arrive whole within a deadline each, an idle connection is closed after a
// short keep-alive timeout, the number of connections is bounded, and a
// request is refused from its headers (token, size, coding) before any byte
// of its body is read.
#include "server/rpc/jsonrpc.h"
#include "server/rpc/ops.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>

namespace eventos::server {

inline constexpr const char* kRpcPath = "/rpc/ORE03300.rdmLancPadrao";

struct ServerOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 8300; // 0: any free port
    DatabaseConfig database;
    // When set, every request must carry "Authorization: Bearer <token>".
    QString accessToken;
    // The decoded body, however it is framed (Content-Length or chunked).
    std::size_t maxBodyBytes = 16 * 1024 * 1024;
    // Calls served at once; each worker keeps one database connection.
    int threads = 32;
    // Open connections; past it the longest idle one is closed for a new one.
    int maxConnections = 2048;
    // From the first byte of a request to the end of its header, and from
    // there to the end of its body: whole deadlines, not per read.
    std::chrono::milliseconds headerTimeout{10000};
    std::chrono::milliseconds bodyTimeout{60000};
    // A connection with no request under way (kept alive, or new) is closed
    // after this; the client library opens a new one by itself.
    std::chrono::milliseconds idleTimeout{5000};
    std::chrono::milliseconds writeTimeout{60000};
    OpsOptions ops; // log level, slow-call threshold
};

bool isLoopbackAddress(const QString& host);

class HttpServer {
  public:
    HttpServer(const MethodRegistry& registry, ServerOptions options);
    ~HttpServer();

    // Binds the listening socket; returns the port (the real one for port 0).
    // Throws std::runtime_error with a Portuguese text when it cannot.
    int bind();
    // Serves until stop(); returns when every worker has finished.
    void run();
    // Thread-safe. Connections with no request under way are closed at once;
    // a request already read still gets its reply.
    void stop();
    // Whether run() has started serving (stop() before that does nothing).
    bool isRunning() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace eventos::server
