#pragma once
// JSON-RPC 2.0 over one HTTP request body: envelope checks, dispatch to the
// registry, and the reply body. Independent of the HTTP library so it can be
// tested on its own.
#include "server/rpc/registry.h"
#include "server/storage/database.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace eventos::server {

// A batch (JSON-RPC 2.0, section 6) holds one worker for all its calls and
// its reply is built whole in memory: both are bounded.
inline constexpr qsizetype kMaxBatchCalls = 100;
inline constexpr qsizetype kMaxBatchReplyBytes = 16 * 1024 * 1024;

struct RpcReply {
    int httpStatus = 200;
    QByteArray body; // empty for a notification (no reply is due)
};

// One call as the server's log and counters see it: never its arguments.
struct CallRecord {
    QString method;     // the registered name; empty when the request named none
    int errorCode = 0;  // 0: answered with a result
    double seconds = 0; // time spent on it in the server
    qsizetype replyBytes = 0;
};

class RpcService {
  public:
    RpcService(const MethodRegistry& registry, DatabaseConfig database)
        : registry_(registry), database_(std::move(database)) {}

    // One request body (a request object or a batch array). With calls given,
    // one record per call of the body is appended there.
    RpcReply handle(const QByteArray& body, QList<CallRecord>* calls = nullptr) const;

    // An error reply with a null id, for failures found before the body is read
    // (size limit, access token).
    static QByteArray errorBody(int code, const QString& message);

  private:
    // The reply object of one request as JSON text.
    // mayHoldNul: whether the body's text can hold U+0000 at all.
    QByteArray handleOne(const QJsonValue& request, bool* notification, CallRecord* call,
                         bool mayHoldNul) const;

    const MethodRegistry& registry_;
    DatabaseConfig database_;
};

// True when the bytes are well-formed UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool isValidUtf8(const QByteArray& bytes);

} // namespace eventos::server
