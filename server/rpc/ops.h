#pragma once
// What the server shows the people who run it: one log line per call on
// standard error (where the journal keeps it), GET /health for a load
// balancer and GET /metrics for Prometheus.
#include "server/rpc/jsonrpc.h"
#include "server/rpc/metrics.h"
#include "server/storage/database.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eventos::server {

enum class LogLevel {
    Quiet, // only the server's own failures (database, internal errors)
    Info,  // plus one line per call
    Debug, // plus the health and metrics requests and refused HTTP requests
};
std::optional<LogLevel> parseLogLevel(const QString& text);

struct OpsOptions {
    LogLevel logLevel = LogLevel::Info;
    int slowCallMs = 1000; // a call at least this long is marked "slow"
};

// "2027-01-02T12:17:52.123Z peer=127.0.0.1:40112 method=getPesqSalao ms=3.2
// outcome=ok bytes=845", with " slow" at the end of a slow one.
QByteArray formatCallLine(const QDateTime& when, const QString& peer, const CallRecord& call,
                          int slowCallMs);

struct HealthStatus {
    bool ok = false;
    QString database; // "ok", "unreachable", "timeout" or "error"
    QString reason;   // Portuguese, for a person; empty when ok
    QString detail;   // the driver's text, for the server's log only
};
// Opens a connection of its own and runs a trivial query on it; the answer
// must come within `limit`.
HealthStatus checkDatabase(const DatabaseConfig& config, std::chrono::milliseconds limit);
QByteArray healthBody(const HealthStatus& status);

// The reply to a GET of one of the operators' paths.
struct OpsReply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The log, the counters and the two GET routes of one server.
class Ops {
  public:
    Ops(OpsOptions options, const QStringList& methods, DatabaseConfig database, int maxPool);

    // After one request body was answered: a line per call and its counters.
    void recordCalls(const QString& peer, const QList<CallRecord>& calls);
    // At debug level: a request that is no call (health, metrics, refused ones).
    void logRequest(const QString& peer, const std::string& method, const std::string& path,
                    int httpStatus) const;

    void callStarted() { busy_.fetch_add(1, std::memory_order_relaxed); }
    void callFinished() { busy_.fetch_sub(1, std::memory_order_relaxed); }
    Metrics& metrics() { return metrics_; }

    // Whether a GET of the path is one of the operators' routes.
    static bool routes(const std::string& path);
    // GET /health (no token) and GET /metrics (only when `authorized`: the
    // request carries the server's access token, when it has one). Runs on a
    // worker: the health check waits for the database.
    OpsReply get(const std::string& path, bool authorized, const QString& peer);

  private:
    void writeLine(const QByteArray& line) const;

    OpsOptions options_;
    Metrics metrics_;
    DatabaseConfig database_;
    int maxPool_;
    std::atomic<long long> busy_{0};
    std::atomic<bool> healthFailing_{false};
};

} // namespace eventos::server
