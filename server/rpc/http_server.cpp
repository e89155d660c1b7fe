#include "server/rpc/http_server.h"

#include "server/rpc/compression.h"
#include "server/rpc/http_request.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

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

using http::Request;
using http::Response;
using http::jsonError;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadBytes = 64 * 1024;
// After an error reply that closes the connection, what the client still sends
// is read and dropped for a moment, so that closing with unread bytes does not
// reset the connection before the client has read the reply (RFC 9112, 9.6).
constexpr auto kLingerTime = std::chrono::seconds(2);
// Bodies being read or run are held in memory; past this many bytes in all, a
// connection whose body has passed kSmallBody waits before more of it is read
// (its body deadline still runs). Small calls, what the screen sends, never wait.
constexpr std::size_t kMinBodyBudget = 64 * 1024 * 1024;
constexpr std::size_t kSmallBody = 64 * 1024;
// A header not whole this long after its first byte is being trickled.
constexpr auto kSlowHeader = std::chrono::seconds(1);
// How often the deadlines of every connection are looked at.
constexpr auto kSweepEvery = std::chrono::milliseconds(50);

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

enum class State {
    Idle,     // no request under way: waits for a first byte
    Head,     // reading the request line and header fields
    Body,     // reading the body
    Working,  // the request is with a worker
    Writing,  // sending the reply
    Lingering // reply sent, writing side shut: dropping what still comes
};

struct Connection {
    int fd = -1;
    std::uint64_t id = 0;
    QString peer; // "ADDRESS:PORT", for the log
    State state = State::Idle;
    Clock::time_point deadline;
    Clock::time_point idleSince;
    http::RequestReader reader; // the request being read, and the bytes after it
    // The reply being written.
    std::string out;
    std::size_t outSent = 0;
    bool closeAfterWrite = false;
    // Registered with epoll, and for which events. Registrations are one-shot:
    // the one that reports an event is disarmed by it (armed 0) and stays so
    // until armed again, so a request handed to a worker needs no call to
    // take the socket out, and a hang-up meanwhile wakes nobody.
    bool watched = false;
    std::uint32_t armed = 0;
    std::size_t held = 0; // body bytes counted in Impl::heldBodies
    bool paused = false;  // waiting for memory for its body
};

struct Job {
    std::uint64_t connection;
    int fd;
    Request request;
    bool keepAlive;
    QString peer;
    // Whether the I/O thread must hear at once of a reply the worker wrote
    // itself: bytes of a next request are already read (pipelined), or the
    // body held memory that bodies waiting for it need.
    bool wakeWhenSent;
};

QString peerText(const sockaddr_storage& addr) {
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (addr.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        port = ntohs(a->sin6_port);
    }
    return QStringLiteral("%1:%2").arg(QLatin1String(host)).arg(port);
}

struct Done {
    std::uint64_t connection;
    std::string bytes; // what is left to write of the reply: status line, header, body
    bool close = false;
    // The worker wrote the whole reply itself and, when `rearmed`, registered
    // the socket for reading again.
    bool sent = false;
    bool rearmed = false;
};

// A worker waiting for a job. The I/O thread hands it the job and wakes it,
// so that it need not take the queue's lock again; the one that went idle
// last goes first: its thread, its database connection and their caches are
// the warmest, and the pool's other connections stay idle under light load.
struct IdleWorker {
    std::binary_semaphore wake{0};
    std::optional<Job> job; // none: the server is ending
};

} // namespace

struct HttpServer::Impl {
    Impl(const MethodRegistry& registry, ServerOptions o)
        : options(std::move(o)), service(registry, options.database),
          ops(options.ops, registry.names(), options.database, std::max(1, options.threads)),
          limits{options.maxBodyBytes, options.accessToken.toStdString()} {}
    ~Impl();

    ServerOptions options;
    RpcService service;
    Ops ops;
    http::Limits limits;

    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1; // eventfd: a reply is ready, or stop() was called
    int port = 0;
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};

    // Owned by the I/O thread.
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::unordered_map<int, std::uint64_t> byFd;
    std::uint64_t nextId = 1;
    Clock::time_point lastSweep;
    std::size_t heldBodies = 0;
    std::size_t bodyBudget = kMinBodyBudget;
    std::deque<std::uint64_t> paused;
    bool acceptPaused = false; // out of descriptors
    int maxConnections = 0;    // options.maxConnections, within the descriptors

    // Shared with the workers: jobs waiting for one, and those waiting for a
    // job (the last one went idle last)...
    std::mutex jobsMutex;
    std::deque<Job> jobs;
    std::vector<IdleWorker*> idleWorkers;
    bool workersEnd = false;
    // ...and what they leave for the I/O thread.
    std::mutex doneMutex;
    std::vector<Done> done;
    std::vector<std::thread> workers;

    void serve();
    void worker();
    // Writes a keep-alive reply straight from the worker when the socket takes
    // it whole; false leaves what it could not write in `bytes`, for the I/O
    // thread.
    bool sendDirect(const Job& job, std::string& bytes, Done* done);
    void wakeIoThread();
    Response route(const Request& req, const QString& peer);
    std::string serialise(const Request& req, Response res) const;

    void accept();
    void onReadable(Connection& c);
    void onWritable(Connection& c);
    // Uses what is buffered in c.reader.in; returns false when c was closed.
    bool advance(Connection& c);
    void dispatch(Connection& c);
    void reply(Connection& c, Response res);
    void startWrite(Connection& c, std::string bytes, bool close);
    void toIdle(Connection& c);
    // Level-triggered interest in the connection's socket; none (0) while a
    // worker has its request, so a hang-up then cannot wake the loop over and over.
    void watch(Connection& c, std::uint32_t events);
    // After an event of c: arms its registration again for what its state
    // waits for, unless what handled the event did.
    void rearm(Connection& c);
    void close(Connection& c);
    void sweep(Clock::time_point now);
    void collectDone();
    void hold(Connection& c, std::size_t bytes);
    void release(Connection& c);
    bool evictIdle();
};

HttpServer::Impl::~Impl() {
    for (auto& [id, c] : connections)
        ::close(c->fd);
    if (listenFd >= 0)
        ::close(listenFd);
    if (epollFd >= 0)
        ::close(epollFd);
    if (wakeFd >= 0)
        ::close(wakeFd);
}

HttpServer::HttpServer(const MethodRegistry& registry, ServerOptions options)
    : d(std::make_unique<Impl>(registry, std::move(options))) {}

HttpServer::~HttpServer() {
    stop();
}

int HttpServer::bind() {
    const auto& o = d->options;
    if (!isLoopbackAddress(o.host) && o.accessToken.isEmpty())
        throw std::runtime_error(
            "recusado escutar em um endereço que não é local sem chave de acesso: defina "
            "EVENTOS_SERVER_TOKEN ou a chave \"token\" do arquivo de configuração");
    std::string host = o.host.toStdString();
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string where = host + ":" + std::to_string(o.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(o.port).c_str(), &hints, &found) != 0 || !found)
        throw std::runtime_error("endereço desconhecido em --listen: " + host);
    std::string failure;
    for (addrinfo* a = found; a && d->listenFd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            d->listenFd = fd;
        } else {
            failure = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (d->listenFd < 0)
        throw std::runtime_error(o.port == 0 ? "não foi possível abrir uma porta em " + host
                                             : "não foi possível escutar em " + where +
                                                   (failure.empty() ? "" : ": " + failure));
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    d->port = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    return d->port;
}

void HttpServer::run() {
    if (d->listenFd < 0 || d->stopping.load())
        return;
    d->serve();
}

void HttpServer::stop() {
    d->stopping = true;
    if (d->wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(d->wakeFd, &one, sizeof one);
    }
}

bool HttpServer::isRunning() const {
    return d->running.load();
}

// ---------------------------------------------------------------------------
// The I/O thread.

void HttpServer::Impl::serve() {
    bodyBudget = std::max(kMinBodyBudget, 2 * options.maxBodyBytes);
    // Clients may not take the descriptors the database connections need
    // (a file and its log on SQLite, a socket on PostgreSQL, the health check).
    maxConnections = std::max(1, options.maxConnections);
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const long long room = (long long)limit.rlim_cur - 8LL * std::max(1, options.threads) - 64;
        maxConnections = int(std::clamp<long long>(room, 1, maxConnections));
    }
    epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0; // the listening socket
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev);
    ev.data.u64 = 1; // the wake-up
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &ev);

    const int threads = std::max(1, options.threads);
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([this] { worker(); });
    running = true;

    std::vector<epoll_event> events(256);
    bool listening = true;
    while (true) {
        if (stopping.load() && listening) {
            ::epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
            ::close(listenFd);
            listenFd = -1;
            listening = false;
        }
        if (stopping.load()) {
            // Nothing new is read; what a worker has still goes out.
            std::vector<Connection*> quiet;
            for (auto& [id, c] : connections)
                if (c->state != State::Working && c->state != State::Writing)
                    quiet.push_back(c.get());
                else
                    c->closeAfterWrite = true;
            for (Connection* c : quiet)
                close(*c);
            if (connections.empty())
                break;
        }
        const int n =
            ::epoll_wait(epollFd, events.data(), int(events.size()), int(kSweepEvery.count()));
        // Replies a worker wrote itself come without a wake-up: the next
        // request on their connection (or the sweep) finds them here first.
        collectDone();
        for (int i = 0; i < n; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == 0) {
                accept();
                continue;
            }
            if (key == 1) {
                std::uint64_t count;
                while (::read(wakeFd, &count, sizeof count) > 0) {
                }
                collectDone();
                continue;
            }
            auto it = connections.find(key);
            if (it == connections.end())
                continue;
            Connection& c = *it->second;
            c.armed = 0; // reporting disarmed it
            // A reply being written learns of a hang-up from its next send.
            if (c.state == State::Writing)
                onWritable(c);
            else
                onReadable(c);
            it = connections.find(key); // unless it was closed
            if (it != connections.end())
                rearm(*it->second);
        }
        const auto now = Clock::now();
        if (now - lastSweep >= kSweepEvery) {
            sweep(now);
            lastSweep = now;
        }
    }

    {
        std::lock_guard lock(jobsMutex);
        workersEnd = true;
        for (IdleWorker* w : idleWorkers)
            w->wake.release();
        idleWorkers.clear();
    }
    for (auto& t : workers)
        t.join();
    workers.clear();
    running = false;
}

void HttpServer::Impl::accept() {
    while (true) {
        sockaddr_storage addr{};
        socklen_t addrLen = sizeof addr;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &addrLen,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) {
                // Out of descriptors: an idle connection makes room for the
                // next try; with none, the listening socket (still readable)
                // is left alone until a connection closes, not spun on.
                if (evictIdle())
                    continue;
                ::epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
                acceptPaused = true;
            }
            return;
        }
        if (int(connections.size()) >= maxConnections && !evictIdle()) {
            // Every connection is at work: say so and hang up.
            const Response busy = jsonError(
                503, rpc_code::InternalError,
                QStringLiteral("O servidor está com o número máximo de conexões abertas; tente "
                               "novamente em instantes."));
            const std::string bytes = serialise(Request{}, busy);
            [[maybe_unused]] const auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            ::close(fd);
            continue;
        }
        // A reply goes out in one write, so Nagle's algorithm would only make
        // the next small request wait for a delayed ACK.
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->id = ++nextId;
        c->peer = peerText(addr);
        ops.metrics().connectionOpened();
        Connection& ref = *c;
        connections.emplace(c->id, std::move(c));
        watch(ref, EPOLLIN);
        toIdle(ref);
    }
}

// The connection idle for longest is closed; false when none is idle.
bool HttpServer::Impl::evictIdle() {
    Connection* oldest = nullptr;
    for (auto& [id, c] : connections)
        if (c->state == State::Idle && c->reader.in.empty() &&
            (!oldest || c->idleSince < oldest->idleSince))
            oldest = c.get();
    if (!oldest) {
        // None idle: a header still arriving after kSlowHeader comes from a
        // client that trickles it (a real one sends it at once), and the one
        // that began longest ago goes.
        const auto started = [this](const Connection& c) {
            return c.deadline - options.headerTimeout;
        };
        const auto slowSince = Clock::now() - kSlowHeader;
        for (auto& [id, c] : connections)
            if (c->state == State::Head && started(*c) < slowSince &&
                (!oldest || started(*c) < started(*oldest)))
                oldest = c.get();
    }
    if (!oldest)
        return false;
    close(*oldest);
    return true;
}

void HttpServer::Impl::watch(Connection& c, std::uint32_t events) {
    if (events == 0) {
        // A disarmed registration reports nothing; an armed one goes.
        if (c.watched && c.armed != 0) {
            ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
            c.watched = false;
        }
        c.armed = 0;
        return;
    }
    if (c.watched && c.armed == events)
        return;
    epoll_event ev{};
    ev.events = events | EPOLLONESHOT;
    ev.data.u64 = c.id;
    ::epoll_ctl(epollFd, c.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &ev);
    c.watched = true;
    c.armed = events;
}

void HttpServer::Impl::rearm(Connection& c) {
    std::uint32_t wanted = EPOLLIN;
    if (c.state == State::Writing)
        wanted = EPOLLOUT;
    else if (c.state == State::Working || c.paused)
        wanted = 0;
    if (wanted != 0)
        watch(c, wanted);
}

void HttpServer::Impl::close(Connection& c) {
    c.paused = false;
    release(c);
    if (c.watched)
        ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
    ::close(c.fd);
    ops.metrics().connectionClosed();
    connections.erase(c.id); // c is gone from here on
    if (acceptPaused && listenFd >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = 0;
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev);
        acceptPaused = false;
    }
}

void HttpServer::Impl::toIdle(Connection& c) {
    c.state = State::Idle;
    c.reader.next();
    c.idleSince = Clock::now();
    c.deadline = c.idleSince + options.idleTimeout;
}

void HttpServer::Impl::onReadable(Connection& c) {
    char buf[kReadBytes];
    if (c.state == State::Lingering) {
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            close(c);
        return;
    }
    if (c.state == State::Working || c.state == State::Writing)
        return;
    if (c.state == State::Body && c.held >= kSmallBody && heldBodies >= bodyBudget) {
        c.paused = true;
        watch(c, 0);
        paused.push_back(c.id);
        return;
    }
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close(c);
        return;
    }
    if (n < 0)
        return;
    c.reader.in.append(buf, std::size_t(n));
    advance(c);
}

bool HttpServer::Impl::advance(Connection& c) {
    using Step = http::RequestReader::Step;
    http::RequestReader& r = c.reader;
    if (c.state == State::Idle && !r.in.empty()) {
        c.state = State::Head;
        c.deadline = Clock::now() + options.headerTimeout;
    }
    if (c.state == State::Head) {
        const Step head = r.readHead(limits);
        if (head == Step::Refused) {
            reply(c, r.refusal());
            return false;
        }
        if (head == Step::More)
            return true; // header not whole yet
        if (r.wantsContinue()) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] const auto sent =
                ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
        }
        c.state = State::Body;
        c.deadline = Clock::now() + options.bodyTimeout;
    }
    if (c.state == State::Body) {
        const Step body = r.readBody(limits);
        if (body == Step::Refused) {
            reply(c, r.refusal());
            return false;
        }
        hold(c, r.request.body.size());
        if (body == Step::Done)
            dispatch(c);
    }
    return true;
}

void HttpServer::Impl::dispatch(Connection& c) {
    c.state = State::Working;
    watch(c, 0);
    Job job{c.id, c.fd, std::move(c.reader.request), c.reader.keepAlive, c.peer,
            !c.reader.in.empty() || c.held >= kSmallBody};
    c.reader.next();
    IdleWorker* idle = nullptr;
    {
        std::lock_guard lock(jobsMutex);
        if (idleWorkers.empty()) {
            jobs.push_back(std::move(job));
        } else {
            idle = idleWorkers.back();
            idleWorkers.pop_back();
            idle->job.emplace(std::move(job));
        }
    }
    if (idle)
        idle->wake.release();
}

// An error reply found by the I/O thread; the connection is not read further.
void HttpServer::Impl::reply(Connection& c, Response res) {
    res.close = true;
    c.paused = false;
    release(c);
    if (res.status == 401 && c.reader.request.path == kRpcPath)
        ops.recordCalls(c.peer,
                        {CallRecord{{}, rpc_code::Unauthorized, 0, qsizetype(res.body.size())}});
    else
        ops.logRequest(c.peer, c.reader.request.method, c.reader.request.path, res.status);
    std::string bytes = serialise(c.reader.request, std::move(res));
    startWrite(c, std::move(bytes), /*close=*/true);
}

void HttpServer::Impl::startWrite(Connection& c, std::string bytes, bool close) {
    c.state = State::Writing;
    c.out = std::move(bytes);
    c.outSent = 0;
    c.closeAfterWrite = close || !c.reader.keepAlive || stopping.load();
    c.deadline = Clock::now() + options.writeTimeout;
    watch(c, EPOLLOUT);
    onWritable(c);
}

void HttpServer::Impl::onWritable(Connection& c) {
    if (c.state != State::Writing)
        return;
    while (c.outSent < c.out.size()) {
        const ssize_t n =
            ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return;
            close(c);
            return;
        }
        c.outSent += std::size_t(n);
    }
    c.out.clear();
    c.out.shrink_to_fit();
    if (c.closeAfterWrite) {
        ::shutdown(c.fd, SHUT_WR);
        c.state = State::Lingering;
        c.reader.in.clear();
        c.deadline = Clock::now() + kLingerTime;
        watch(c, EPOLLIN);
        return;
    }
    toIdle(c);
    watch(c, EPOLLIN);
    // A request sent right behind the last one (pipelined) is already here.
    if (!c.reader.in.empty())
        advance(c);
}

void HttpServer::Impl::sweep(Clock::time_point now) {
    std::vector<Connection*> expired;
    for (auto& [id, c] : connections)
        if (c->state != State::Working && c->deadline <= now)
            expired.push_back(c.get());
    for (Connection* c : expired) {
        if (c->state == State::Head || c->state == State::Body) {
            // Said once, best effort, and the connection is closed.
            const std::string bytes = serialise(
                c->reader.request, jsonError(408, rpc_code::InvalidRequest,
                                      QStringLiteral("A requisição não chegou inteira no tempo "
                                                     "limite.")));
            [[maybe_unused]] const auto sent =
                ::send(c->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
        close(*c);
    }
}

void HttpServer::Impl::collectDone() {
    std::vector<Done> ready;
    {
        std::lock_guard lock(doneMutex);
        ready.swap(done);
    }
    for (Done& r : ready) {
        auto it = connections.find(r.connection);
        if (it == connections.end())
            continue;
        Connection& c = *it->second;
        release(c);
        if (!r.sent) {
            startWrite(c, std::move(r.bytes), r.close);
            continue;
        }
        toIdle(c);
        if (r.rearmed) {
            c.watched = true;
            c.armed = EPOLLIN;
        } else {
            // Out of the set, or in it but disarmed: registered anew.
            ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
            c.watched = false;
            c.armed = 0;
            watch(c, EPOLLIN);
        }
        if (!c.reader.in.empty())
            advance(c);
    }
}

void HttpServer::Impl::hold(Connection& c, std::size_t bytes) {
    heldBodies += bytes - c.held;
    c.held = bytes;
}

void HttpServer::Impl::release(Connection& c) {
    heldBodies -= c.held;
    c.held = 0;
    // Bodies that waited for memory go on, oldest first.
    while (heldBodies < bodyBudget && !paused.empty()) {
        const std::uint64_t id = paused.front();
        paused.pop_front();
        auto it = connections.find(id);
        if (it == connections.end() || !it->second->paused)
            continue;
        it->second->paused = false;
        watch(*it->second, EPOLLIN);
    }
}

// ---------------------------------------------------------------------------
// The workers.

void HttpServer::Impl::worker() {
    IdleWorker self;
    while (true) {
        std::optional<Job> next;
        {
            std::lock_guard lock(jobsMutex);
            if (!jobs.empty()) {
                next.emplace(std::move(jobs.front()));
                jobs.pop_front();
            } else if (workersEnd) {
                break;
            } else {
                idleWorkers.push_back(&self);
            }
        }
        if (!next) {
            self.wake.acquire();
            if (!self.job)
                break;
            next.swap(self.job);
        }
        Job& job = *next;
        Response res = route(job.request, job.peer);
        res.close = res.close || !job.keepAlive || stopping.load();
        const bool close = res.close;
        std::string bytes = serialise(job.request, std::move(res));
        Done reply{job.connection, {}, close};
        if (!close && sendDirect(job, bytes, &reply)) {
            if (job.wakeWhenSent)
                wakeIoThread();
            continue;
        }
        reply.bytes = std::move(bytes);
        {
            std::lock_guard lock(doneMutex);
            done.push_back(std::move(reply));
        }
        wakeIoThread();
    }
    Db::closeForThread();
}

void HttpServer::Impl::wakeIoThread() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd, &one, sizeof one);
}

// The I/O thread does not touch a connection whose request is with a worker,
// so the worker may write on its socket. A reply the socket takes whole (the
// common case: a socket buffer holds hundreds of kilobytes) goes out at once,
// without waking the I/O thread to write it; the I/O thread learns of it from
// the Done left for it, before it looks at any event of that socket (the
// socket is watched again only after the Done is queued). A reply the socket
// takes in part, or not at all, is left to the I/O thread from where it
// stopped, under the write deadline; so is any error.
bool HttpServer::Impl::sendDirect(const Job& job, std::string& bytes, Done* done) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(job.fd, bytes.data() + sent, bytes.size() - sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        sent += std::size_t(n);
    }
    if (sent < bytes.size()) {
        bytes.erase(0, sent);
        return false;
    }
    done->sent = true;
    // Registered under the lock of the queue the I/O thread takes before it
    // handles what epoll reports: an event of this socket never finds the
    // connection still with a worker, and the I/O thread never takes the
    // connection back (to close it, or to read a next request) before it is
    // registered.
    // The registration is still there, disarmed, unless the request was
    // dispatched with it armed (it was then taken out).
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = job.connection;
    std::lock_guard lock(doneMutex);
    done->rearmed = ::epoll_ctl(epollFd, EPOLL_CTL_MOD, job.fd, &ev) == 0 ||
                    (errno == ENOENT && ::epoll_ctl(epollFd, EPOLL_CTL_ADD, job.fd, &ev) == 0);
    this->done.push_back(std::move(*done));
    return true;
}

Response HttpServer::Impl::route(const Request& req, const QString& peer) {
    Response res;
    if (req.path != kRpcPath) {
        OpsReply r = ops.get(req.path, http::authorized(req, limits.token), peer);
        res.status = r.status;
        res.contentType = std::move(r.contentType);
        res.body = std::move(r.body);
        res.headers = std::move(r.headers);
        return res;
    }
    QList<CallRecord> calls;
    ops.callStarted();
    const RpcReply reply = service.handle(
        QByteArray::fromRawData(req.body.data(), qsizetype(req.body.size())), &calls);
    ops.callFinished();
    ops.recordCalls(peer, calls);
    res.status = reply.httpStatus;
    res.headers.emplace_back("Vary", "Accept-Encoding");
    if (reply.body.isEmpty())
        return res;
    // A large reply goes out gzip-compressed to a client that asks for it.
    if (reply.body.size() >= kCompressFromBytes && acceptsGzip(req.header("accept-encoding"))) {
        std::string packed = gzip(reply.body);
        if (!packed.empty()) {
            res.headers.emplace_back("Content-Encoding", "gzip");
            res.body = std::move(packed);
            return res;
        }
    }
    res.body = reply.body.toStdString();
    return res;
}

std::string HttpServer::Impl::serialise(const Request& req, Response res) const {
    std::string out;
    out.reserve(res.body.size() + 256);
    out += "HTTP/1.1 " + std::to_string(res.status) + ' ' + reason(res.status) + "\r\n";
    if (res.status != 204) {
        out += "Content-Type: " + res.contentType + "\r\n";
        out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
    }
    for (const auto& [k, v] : res.headers)
        out += k + ": " + v + "\r\n";
    if (res.close) {
        out += "Connection: close\r\n";
    } else {
        if (!req.http11 && !req.method.empty())
            out += "Connection: keep-alive\r\n";
        // Tells the client how long an idle connection stays open, so that it
        // opens a new one instead of sending on a connection being closed.
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(options.idleTimeout).count();
        out += "Keep-Alive: timeout=" + std::to_string(std::max<long long>(1, seconds)) + "\r\n";
    }
    out += "\r\n";
    out += res.body;
    return out;
}

} // namespace eventos::server
