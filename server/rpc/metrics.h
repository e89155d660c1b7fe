#pragma once
// Counters of the running server, written in the Prometheus text format for
// GET /metrics: calls and errors per method, a latency histogram per method,
// open client connections and the state of the database connections.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace eventos::server {

// Label of the calls that named no method of the server (malformed requests,
// unknown names): a client cannot add series by inventing names.
inline constexpr const char* kNoMethodLabel = "-";

class Metrics {
  public:
    // Upper bounds of the latency buckets, in seconds (+Inf is implied).
    static constexpr std::array<double, 11> kBuckets{0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                                     0.5,   1.0,  2.5,   5.0,  10.0};

    // Every method starts at zero, so each series exists before its first call.
    explicit Metrics(const QStringList& methods);

    // method: a registered name, or empty for a call that named none.
    void recordCall(const QString& method, bool failed, double seconds);

    void connectionOpened() { openConnections_.fetch_add(1, std::memory_order_relaxed); }
    void connectionClosed() { openConnections_.fetch_sub(1, std::memory_order_relaxed); }
    long long openConnections() const { return openConnections_.load(std::memory_order_relaxed); }

    struct PoolState {
        long long open = 0;  // database connections held by the worker threads
        long long inUse = 0; // of those, running a call now
        long long max = 0;   // one per worker thread
    };
    QByteArray render(const PoolState& pool, const QString& version) const;

  private:
    struct MethodStats {
        std::uint64_t calls = 0;
        std::uint64_t errors = 0;
        std::array<std::uint64_t, kBuckets.size()> buckets{}; // not cumulative
        double seconds = 0;
    };
    mutable std::mutex mutex_;
    QHash<QString, MethodStats> methods_;
    std::atomic<long long> openConnections_{0};
};

} // namespace eventos::server
