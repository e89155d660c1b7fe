#pragma once
// Reading one HTTP/1.1 request out of the bytes a connection has received:
// the request line, the header fields, the refusals decided from the header
// alone (route, method, token, coding, size) and the body, framed by
// Content-Length or chunked and held to the size limit. No socket here: the
// transport appends what it reads and acts on each step, and the fuzz target
// drives the same code from memory.
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eventos::server::http {

struct Request {
    std::string method;
    std::string path; // without the query
    bool http11 = true;
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    std::string body;

    // The value of the first header of that (lower-case) name; empty if none.
    const std::string& header(const char* name) const;
    bool has(const char* name) const;
};

struct Response {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool close = false; // close the connection after this reply
};

// A JSON-RPC error body with that HTTP status; the connection closes after it.
Response jsonError(int status, int code, const QString& message);

// Whether the request carries "Authorization: Bearer <token>"; any request
// does when no token is set.
bool authorized(const Request& req, const std::string& token);

struct Limits {
    std::size_t maxBodyBytes = 0;
    std::string token;
    // The request line and header fields, and the chunk trailer, each.
    std::size_t maxHeadBytes = 64 * 1024;
    // One chunk-size line, or one trailer field line.
    std::size_t maxChunkLineBytes = 1024;
};

class RequestReader {
  public:
    enum class Step {
        More,   // needs more bytes
        Done,   // the header (readHead) or the body (readBody) is whole
        Refused // refusal() is the reply; the connection is not read further
    };

    std::string in; // bytes received and not yet used
    Request request;
    bool keepAlive = true;

    // After readHead gave Done, readBody follows until it gives Done.
    Step readHead(const Limits& limits);
    Step readBody(const Limits& limits);
    // Whether the client waits for "100 Continue" before it sends the body.
    bool wantsContinue() const;
    const Response& refusal() const { return refused_; }
    // Ready for the next request on the connection (what is in `in` stays).
    void next();

  private:
    Step refuse(Response res);
    std::optional<Response> refuseFromHead(const Limits& limits) const;

    bool chunked_ = false;
    std::size_t contentLength_ = 0;
    enum class Chunk { Size, Data, DataEnd, Trailer } chunk_ = Chunk::Size;
    std::size_t chunkLeft_ = 0;
    std::size_t trailerBytes_ = 0;
    Response refused_;
};

} // namespace eventos::server::http
