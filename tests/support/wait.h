#pragma once
// Waiting in a test for something another thread does: the condition is
// looked at every millisecond until it holds or the bound has passed, so a
// test never hangs and never sleeps longer than it must.
#include <chrono>
#include <thread>

namespace eventos::testing {

// True as soon as cond() holds; false when it still does not after `bound`.
template <typename Cond>
bool waitUntil(Cond&& cond, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace eventos::testing
