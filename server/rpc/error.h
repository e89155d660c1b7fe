#pragma once
// Failures a remote method reports to its caller: a JSON-RPC 2.0 error code
// and a Portuguese message that the client shows as it is.
#include <QString>

#include <stdexcept>

namespace eventos::server {

namespace rpc_code {
// JSON-RPC 2.0, section 5.1.
constexpr int ParseError = -32700;     // body is not JSON (or not UTF-8)
constexpr int InvalidRequest = -32600; // not a JSON-RPC 2.0 request object
constexpr int MethodNotFound = -32601;
constexpr int InvalidParams = -32602; // wrong count or type, bad packet, unknown field
constexpr int InternalError = -32603;
// Implementation-defined server errors (-32000 to -32099).
constexpr int Refused = -32000;       // input refused by a business rule
constexpr int Conflict = -32001;      // record changed by another user
constexpr int DatabaseError = -32002; // the database failed the statement
constexpr int Unauthorized = -32003;  // access token missing or wrong
constexpr int TooLarge = -32004;      // request body over the limit
} // namespace rpc_code

class RpcError : public std::runtime_error {
  public:
    RpcError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code) {}
    int code() const { return code_; }
    QString message() const { return QString::fromStdString(what()); }

  private:
    int code_;
};

[[noreturn]] inline void refuse(const QString& message) {
    throw RpcError(rpc_code::Refused, message);
}
[[noreturn]] inline void badParams(const QString& message) {
    throw RpcError(rpc_code::InvalidParams, message);
}

} // namespace eventos::server
