/*
 * Forwards TCP connections on loopback to a target port, holding back what passes so that the link
 * seems slower. An acceptor thread pairs each accepted client with its own connection to the
 * target, and every pair gets two directions with a reader and a writer thread each. The reader
 * stamps a chunk with its departure time and queues it; the writer takes chunks in order, waits
 * for that time and sends. An empty chunk carries the end of the stream down the same queue. The
 * destructor joins the acceptor before it ends the links.
 */
#include "bench/server/bench_relay.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace eventos::serverbench {

namespace {

using Clock = std::chrono::steady_clock;

// Sleeps until the given time: the kernel's timer for the most of it (with
// the smallest slack it grants), a short spin for the rest, so a quarter of a
// millisecond is a quarter of a millisecond.
void waitUntil(Clock::time_point due) {
    const auto spin = std::chrono::microseconds(60);
    const auto now = Clock::now();
    if (due - now > spin) {
        const auto until = due - spin;
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        // The deadline is absolute, so a sleep cut short by a signal resumes with the same ts and
        // adds no drift.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
    while (Clock::now() < due) {
    }
}

// Without this, Nagle's algorithm could hold small writes back and add a delay the relay did not
// ask for.
void noDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

struct Chunk {
    std::string bytes; // empty: the sender closed its side
    Clock::time_point due;
};

} // namespace

// The settings are written before the acceptor starts and only read afterwards, so they need no
// lock. The counters are atomic because the readers of all links add to them.
struct DelayRelay::Impl {
    int targetPort = 0;
    std::chrono::microseconds delay{0};
    std::int64_t bytesPerSecond = 0;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<std::int64_t> roundTrips{0}, bytes{0};
    std::thread acceptor;

    // One direction of one connection: a reader that stamps what arrives
    // with the time it may leave, and a writer that sends it then.
    struct Direction {
        int from = -1, to = -1;
        bool fromClient = false;
        std::mutex lock;
        std::condition_variable ready;
        std::deque<Chunk> queue;
        // When the bandwidth-limited link finishes the bytes already accepted; the epoch value at
        // first means it is idle.
        Clock::time_point linkFree{};
        std::thread reader, writer;
    };
    struct Link {
        int client = -1, server = -1;
        std::atomic<int> lastSpeaker{0}; // 1 client, 2 server
        Direction up, down;              // client to server, server to client
    };
    std::mutex linksLock;
    // A list, because the threads keep references to their Link and later insertions must not move
    // it.
    std::list<Link> links;

    void read(Link& link, Direction& dir) {
        std::vector<char> buf(64 * 1024);
        for (;;) {
            const ssize_t n = ::recv(dir.from, buf.data(), buf.size(), 0);
            // Taken before the copy and the lock, so their cost does not lengthen the delay.
            const auto now = Clock::now();
            Chunk c;
            if (n > 0) {
                c.bytes.assign(buf.data(), std::size_t(n));
                bytes += n;
                if (dir.fromClient) {
                    // Only a change of speaker counts: a request that arrives in three chunks adds
                    // one round trip, and the first chunk of a connection counts too, since
                    // lastSpeaker starts at 0.
                    if (link.lastSpeaker.exchange(1) != 1)
                        ++roundTrips;
                } else {
                    link.lastSpeaker = 2;
                }
            }
            {
                std::lock_guard<std::mutex> g(dir.lock);
                auto leaves = now;
                if (bytesPerSecond > 0 && n > 0) {
                    // The bytes take their time on the wire, one chunk after the other.
                    const auto start = std::max(now, dir.linkFree);
                    // At 1,250,000 bytes per second, 65,536 bytes occupy the link for 52,428
                    // microseconds; a second such chunk arriving at the same moment leaves at
                    // 104,856.
                    dir.linkFree = start + std::chrono::microseconds(n * 1000000 / bytesPerSecond);
                    leaves = dir.linkFree;
                }
                // The delay comes on top and does not occupy the link, so several chunks can be
                // under way at once.
                c.due = leaves + delay;
                dir.queue.push_back(std::move(c));
            }
            dir.ready.notify_one();
            if (n <= 0)
                return;
        }
    }

    void write(Direction& dir) {
        // Timer slack belongs to the calling thread, so each writer sets its own.
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
        for (;;) {
            Chunk c;
            {
                std::unique_lock<std::mutex> g(dir.lock);
                dir.ready.wait(g, [&] { return !dir.queue.empty(); });
                c = std::move(dir.queue.front());
                dir.queue.pop_front();
            }
            // Waits with the lock released, so the reader can go on stamping and queueing.
            waitUntil(c.due);
            // Closes only the sending half: the opposite direction may still carry a reply.
            if (c.bytes.empty()) {
                ::shutdown(dir.to, SHUT_WR);
                return;
            }
            std::size_t sent = 0;
            while (sent < c.bytes.size()) {
                const ssize_t n =
                    ::send(dir.to, c.bytes.data() + sent, c.bytes.size() - sent, MSG_NOSIGNAL);
                // The receiver is gone, so the source's reading side is shut to end the reader as
                // well. MSG_NOSIGNAL turns a broken connection into this error instead of a
                // SIGPIPE.
                if (n <= 0) {
                    ::shutdown(dir.from, SHUT_RD);
                    return;
                }
                sent += std::size_t(n);
            }
        }
    }

    void accept() {
        for (;;) {
            pollfd p{listenFd, POLLIN, 0};
            // The 100 ms limit bounds how long the destructor waits for this thread to notice
            // stopping.
            const int r = ::poll(&p, 1, 100);
            if (stopping)
                return;
            if (r <= 0)
                continue;
            const int client = ::accept(listenFd, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(std::uint16_t(targetPort));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (server < 0 ||
                ::connect(server, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
                ::close(client);
                if (server >= 0)
                    ::close(server);
                continue;
            }
            noDelay(client);
            noDelay(server);
            std::lock_guard<std::mutex> g(linksLock);
            Link& link = links.emplace_back();
            link.client = client;
            link.server = server;
            link.up.from = client;
            link.up.to = server;
            link.up.fromClient = true;
            link.down.from = server;
            link.down.to = client;
            // Threads start only once both directions are filled in.
            for (Direction* dir : {&link.up, &link.down}) {
                dir->reader = std::thread([this, &link, dir] { read(link, *dir); });
                dir->writer = std::thread([this, dir] { write(*dir); });
            }
        }
    }
};

DelayRelay::DelayRelay(int targetPort, int oneWayMicros, std::int64_t bytesPerSecond)
    : d(std::make_unique<Impl>()) {
    d->targetPort = targetPort;
    d->delay = std::chrono::microseconds(oneWayMicros);
    d->bytesPerSecond = bytesPerSecond;
    d->listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free one; getsockname reads it back into the same address.
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    if (d->listenFd < 0 || ::bind(d->listenFd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        ::listen(d->listenFd, SOMAXCONN) != 0 ||
        ::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error(std::string("relé: não foi possível escutar: ") +
                                 std::strerror(errno));
    d->port = ntohs(a.sin_port);
    d->acceptor = std::thread([this] { d->accept(); });
}

DelayRelay::~DelayRelay() {
    d->stopping = true;
    // After this join no link can be added, so the loop below sees them all. Sockets are closed
    // only after their threads end, which keeps a reused descriptor number from reaching a running
    // thread.
    d->acceptor.join();
    ::close(d->listenFd);
    std::lock_guard<std::mutex> g(d->linksLock);
    for (auto& link : d->links) {
        // Ends both readers; each reader's end marker then ends its writer.
        ::shutdown(link.client, SHUT_RDWR);
        ::shutdown(link.server, SHUT_RDWR);
        for (Impl::Direction* dir : {&link.up, &link.down}) {
            dir->reader.join();
            dir->writer.join();
        }
        ::close(link.client);
        ::close(link.server);
    }
}

int DelayRelay::port() const {
    return d->port;
}

std::int64_t DelayRelay::roundTrips() const {
    return d->roundTrips;
}

std::int64_t DelayRelay::bytes() const {
    return d->bytes;
}

// Leaves lastSpeaker alone, so a request that follows an earlier reply still counts as one round
// trip. Chunks already queued were counted on arrival and are not counted again.
void DelayRelay::resetCounts() {
    d->roundTrips = 0;
    d->bytes = 0;
}

} // namespace eventos::serverbench
