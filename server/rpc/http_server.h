#pragma once
// The HTTP side of the server: POST /rpc/ORE03300.rdmLancPadrao on a pool of
// threads, each with its own database connection; GET /health and GET
// /metrics for the people who run it (server/rpc/ops.h).
#include "server/rpc/jsonrpc.h"
#include "server/rpc/ops.h"

#include <QString>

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
    std::size_t maxBodyBytes = 16 * 1024 * 1024;
    // One keep-alive client holds one thread while connected.
    int threads = 32;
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
    void stop();
    // Whether run() has started listening (stop() before that does nothing).
    bool isRunning() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace eventos::server
