#pragma once
// A TCP relay on loopback that plays a network between two programs of the
// benchmarks: each direction delays what it carries by a fixed time and, when
// given, by the time the bytes take at a bandwidth. It also counts round
// trips: every time the connecting side speaks again after the other side
// answered. Loopback only; it stops with its object.
#include <atomic>
#include <cstdint>
#include <memory>

namespace eventos::serverbench {

class DelayRelay {
  public:
    // Listens on 127.0.0.1 (a free port) and forwards every connection to
    // 127.0.0.1:targetPort. oneWayMicros: delay of each direction;
    // bytesPerSecond: 0 for no limit.
    DelayRelay(int targetPort, int oneWayMicros, std::int64_t bytesPerSecond = 0);
    ~DelayRelay();
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    int port() const;
    // Round trips and bytes (both directions) carried since the last reset,
    // over every connection.
    std::int64_t roundTrips() const;
    std::int64_t bytes() const;
    void resetCounts();

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace eventos::serverbench
