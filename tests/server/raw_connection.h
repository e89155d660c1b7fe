#pragma once
// A raw TCP connection to the server under test, so a test decides exactly
// what goes on the wire and when: a keep-alive client between two calls, a
// client that never sends, or one that sends a byte at a time.
#include <chrono>
#include <cstdint>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace eventos::servertest {

class RawConnection {
  public:
    // receiveBuffer: the socket's receive buffer in bytes (0: the system's),
    // small for a client that takes its reply slowly.
    explicit RawConnection(int port, int receiveBuffer = 0)
        : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (fd_ >= 0 && receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ =
            fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }

    // False when the server no longer takes bytes (it closed the connection).
    bool send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }

    // True when the server has sent something (or closed) that is not read yet.
    bool readable() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    // Sends what it can without waiting; false when the server closed.
    bool sendSome(const std::string& bytes, std::size_t* sent) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            *sent = 0;
            return true;
        }
        if (n <= 0)
            return false;
        *sent = std::size_t(n);
        return true;
    }

    static std::string request(const std::string& body, const std::string& extraHeaders = {}) {
        return "POST /rpc/ORE03300.rdmLancPadrao HTTP/1.1\r\n"
               "Host: 127.0.0.1\r\nContent-Type: application/json\r\n" +
               extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    // One call on the connection, kept open afterwards; true once the whole
    // reply is read.
    bool call(const std::string& body) { return send(request(body)) && readReply().status > 0; }

    struct Reply {
        int status = 0; // 0: no whole reply
        std::string head;
        std::string body;
    };
    // Reads one reply (with a Content-Length, as the server sends them). Bytes
    // that came after it (the next reply, when requests were sent together)
    // are kept for the next call.
    Reply readReply(std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        Reply r;
        std::string bytes = std::move(unread_);
        unread_.clear();
        const auto until = std::chrono::steady_clock::now() + bound;
        for (;;) {
            const auto head = bytes.find("\r\n\r\n");
            if (head != std::string::npos) {
                const auto at = bytes.find("Content-Length: ");
                const std::size_t length =
                    at != std::string::npos && at < head ? std::stoul(bytes.substr(at + 16)) : 0;
                if (bytes.size() >= head + 4 + length) {
                    r.head = bytes.substr(0, head);
                    r.body = bytes.substr(head + 4, length);
                    r.status = std::stoi(bytes.substr(9, 3));
                    unread_ = bytes.substr(head + 4 + length);
                    return r;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            char buf[4096];
            const ssize_t n = left.count() > 0 ? readWithin(buf, sizeof buf, left) : -1;
            if (n <= 0)
                return r;
            bytes.append(buf, static_cast<std::size_t>(n));
        }
    }

    // True when the server closed the connection (end of stream, or reset)
    // within the bound; what it sent before is dropped.
    bool closedByServer(std::chrono::milliseconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            char buf[4096];
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) != 1)
                return false;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return true;
        }
    }

  private:
    // -1 on error or when nothing came within the bound.
    ssize_t readWithin(char* buf, std::size_t size, std::chrono::milliseconds bound) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(bound.count())) != 1)
            return -1;
        return ::recv(fd_, buf, size, 0);
    }

    int fd_;
    bool connected_ = false;
    std::string unread_; // received after the last reply read
};

} // namespace eventos::servertest
