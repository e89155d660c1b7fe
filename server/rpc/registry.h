#pragma once
// The remote methods of ORE03300.rdmLancPadrao by name. A method declares its
// positional arguments; the dispatcher checks count and types before the
// handler runs, so a handler reads its arguments without further checks. A
// method that writes runs in one write transaction, committed when the
// handler returns and rolled back when it throws.
#include "platform/dataset/packet.h"
#include "server/rpc/error.h"
#include "server/storage/database.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace eventos::server {

enum class ArgKind {
    Text,         // JSON string (null reads as the empty text)
    Number,       // JSON number (guest counts)
    TextOrNumber, // a bound typed as text, or sent as a number (read as text)
    Date,         // "YYYY-MM-DD"
    Packet,       // change packet or null
};

enum class Access { Read, Write };

// The checked arguments of one call.
class Args {
  public:
    // mayHoldNul false: the request's text holds U+0000 nowhere (neither a
    // NUL byte nor the escape), so its texts are not searched one by one.
    Args(const QJsonArray& raw, std::vector<ArgKind> kinds, bool mayHoldNul = true);
    int size() const { return int(raw_.size()); }
    QString text(int i) const;
    double number(int i) const;
    QDate date(int i) const;
    // Null for a null argument; decoded (and thereby checked) on construction.
    const std::optional<dataset::ChangePacket>& packet(int i) const;
    QJsonValue raw(int i) const { return raw_.at(i); }

  private:
    QJsonArray raw_;
    std::vector<ArgKind> kinds_;
    std::vector<std::optional<dataset::ChangePacket>> packets_;
};

struct CallContext {
    Db& db;
    QString method;
    // The result already written as JSON text (packetJson, positionsJson);
    // when set it is the reply's "result" and the returned value is ignored.
    QByteArray resultJson;
};

// Returns the JSON-RPC "result": a packet (dataset::encodeDataPacket), an array
// of packets by position (null where unused), a text or null.
using Handler = std::function<QJsonValue(CallContext&, const Args&)>;

struct Method {
    QString name;
    std::vector<ArgKind> params;
    Access access = Access::Read;
    Handler handler;
};

class MethodRegistry {
  public:
    // Names are matched exactly, as the client sends them ("getPesqSalao").
    void add(const QString& name, std::vector<ArgKind> params, Access access, Handler handler);
    const Method* find(const QString& name) const;
    QStringList names() const;

  private:
    QHash<QString, Method> methods_;
};

// Every method of the server (budget methods and pricing methods).
void registerAllMethods(MethodRegistry& registry);
void registerBudgetMethods(MethodRegistry& registry);
void registerPricingMethods(MethodRegistry& registry);

// The call's connection to the database was lost under it (and is marked so:
// the next call opens a new one). mayRunAgain: nothing of it can have been
// done, as for a read, or a write lost at its BEGIN; a write that may have
// reached the database is never sent a second time.
class ConnectionLost : public RpcError {
  public:
    ConnectionLost(const QString& message, bool mayRunAgain)
        : RpcError(rpc_code::DatabaseError, message), mayRunAgain_(mayRunAgain) {}
    bool mayRunAgain() const { return mayRunAgain_; }

  private:
    bool mayRunAgain_;
};

// Runs one call whose arguments were checked (Args): transaction, handler.
// Throws RpcError (database failures become a Portuguese RpcError and are logged).
// With resultJson given, a result the handler wrote as JSON text is handed
// back there unparsed (and the returned value is null).
QJsonValue invoke(const Method& method, Db& db, const Args& args, QByteArray* resultJson = nullptr);

} // namespace eventos::server
