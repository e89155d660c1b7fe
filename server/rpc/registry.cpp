/*
 * Holds the callable methods by name and runs single calls against the database. Args checks the
 * count and kinds of the raw JSON arguments and decodes packets in its constructor, so its
 * accessors only convert. invoke then runs the handler, inside a transaction for a write, and
 * turns database and packet failures into an RpcError for the client. The CallContext travels with
 * the call, and a handler may leave finished JSON text in it. The Db is shared with later calls of
 * the thread, so its cached statements are reset whether the handler returns or throws.
 */
#include "server/rpc/registry.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace eventos::server {

namespace {

// Completes the sentence built by wrongArg: a wrong Number at index 1 reads "O argumento 2 deve
// ser um número."
QString kindName(ArgKind kind) {
    switch (kind) {
    case ArgKind::Text:
        return QStringLiteral("um texto");
    case ArgKind::Number:
        return QStringLiteral("um número");
    case ArgKind::TextOrNumber:
        return QStringLiteral("um texto ou um número");
    case ArgKind::Date:
        return QStringLiteral("uma data AAAA-MM-DD");
    case ArgKind::Packet:
        return QStringLiteral("um pacote de alterações ou null");
    }
    return {};
}

// Whether a text anywhere in the value (a packet's values and names too)
// holds U+0000: PostgreSQL cannot store one in a text, and SQLite would store
// a text that ends there for C and for the screen.
bool holdsNul(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString().contains(QChar(0));
    case QJsonValue::Array:
        for (const QJsonValue& item : v.toArray())
            if (holdsNul(item))
                return true;
        return false;
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.key().contains(QChar(0)) || holdsNul(it.value()))
                return true;
        return false;
    }
    default:
        return false;
    }
}

[[noreturn]] void wrongArg(int i, ArgKind kind) {
    badParams(QStringLiteral("O argumento %1 deve ser %2.").arg(i + 1).arg(kindName(kind)));
}

} // namespace

Args::Args(const QJsonArray& raw, std::vector<ArgKind> kinds, bool mayHoldNul)
    : raw_(raw), kinds_(std::move(kinds)) {
    // The count is checked first because the loop below reads raw_.at(i) for each declared kind; a
    // missing argument would show up there as an undefined value.
    if (raw_.size() != qsizetype(kinds_.size()))
        badParams(QStringLiteral("Número de argumentos errado: esperados %1, recebidos %2.")
                      .arg(kinds_.size())
                      .arg(raw_.size()));
    // One slot per argument whatever its kind, so packet(i) takes the same index as the other
    // accessors. Slots of other kinds and of null packets stay empty.
    packets_.resize(kinds_.size());
    for (int i = 0; i < int(kinds_.size()); ++i) {
        const QJsonValue& v = raw_.at(i);
        if (mayHoldNul && holdsNul(v))
            badParams(QStringLiteral("O argumento %1 contém o caractere nulo (U+0000), que não "
                                     "pode ser gravado; nada foi gravado.")
                          .arg(i + 1));
        switch (kinds_[i]) {
        case ArgKind::Text:
            if (!v.isString() && !v.isNull())
                wrongArg(i, kinds_[i]);
            break;
        case ArgKind::Number:
            if (!v.isDouble())
                wrongArg(i, kinds_[i]);
            break;
        case ArgKind::TextOrNumber:
            if (!v.isString() && !v.isDouble() && !v.isNull())
                wrongArg(i, kinds_[i]);
            break;
        case ArgKind::Date: {
            if (!v.isString())
                wrongArg(i, kinds_[i]);
            const QString s = v.toString();
            // Only the date part matters; a time of day after it is tolerated.
            const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
            // "2024-05-10" and "2024-05-10T18:30" both pass and read as 10 May; "2024-05-10 18:30"
            // is refused, since the character at index 10 is not a T.
            if (!d.isValid() || (s.size() > 10 && s.at(10) != QLatin1Char('T')))
                wrongArg(i, kinds_[i]);
            break;
        }
        case ArgKind::Packet:
            if (v.isNull())
                break;
            if (!v.isObject())
                wrongArg(i, kinds_[i]);
            // Decoding here makes a malformed packet an argument error that names its position,
            // raised before invoke opens a transaction.
            try {
                packets_[i] = dataset::decodeChangePacket(v);
            } catch (const dataset::PacketError& e) {
                badParams(QStringLiteral("Pacote do argumento %1 inválido: %2")
                              .arg(i + 1)
                              .arg(e.message()));
            }
            break;
        }
    }
}

QString Args::text(int i) const {
    const QJsonValue& v = raw_.at(i);
    // Up to 15 significant digits are kept and no trailing zeros are written: a code sent as the
    // number 12 reads "12", not "12.0".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

double Args::number(int i) const {
    return raw_.at(i).toDouble();
}

QDate Args::date(int i) const {
    return QDate::fromString(raw_.at(i).toString().left(10), Qt::ISODate);
}

const std::optional<dataset::ChangePacket>& Args::packet(int i) const {
    return packets_.at(i);
}

void MethodRegistry::add(const QString& name, std::vector<ArgKind> params, Access access,
                         Handler handler) {
    // insert replaces an entry of the same name, so of two registrations under one name the later
    // one counts.
    methods_.insert(name, Method{name, std::move(params), access, std::move(handler)});
}

const Method* MethodRegistry::find(const QString& name) const {
    auto it = methods_.constFind(name);
    // The pointer leads into the hash itself, so it must not be kept across a later add, which may
    // move the entries.
    return it == methods_.constEnd() ? nullptr : &it.value();
}

QStringList MethodRegistry::names() const {
    QStringList n = methods_.keys();
    n.sort();
    return n;
}

void registerAllMethods(MethodRegistry& registry) {
    registerBudgetMethods(registry);
    registerPricingMethods(registry);
}

QJsonValue invoke(const Method& method, Db& db, const Args& args, QByteArray* resultJson) {
    CallContext ctx{db, method.name, {}};
    // Whether a statement of the call itself went out; the BEGIN of a write
    // changes nothing, so a write lost there may be sent again.
    bool begun = false;
    try {
        QJsonValue result;
        if (method.access == Access::Write) {
            Transaction tx(db, /*write=*/true);
            // The Transaction constructor has sent BEGIN by now. Had it thrown, begun would still
            // be false and the call could be repeated.
            begun = true;
            result = method.handler(ctx, args);
            tx.commit();
        } else {
            begun = true;
            result = method.handler(ctx, args);
        }
        // The result is complete at this point, so rows still pending in cached statements are no
        // longer needed.
        db.finishStatements();
        if (!ctx.resultJson.isEmpty()) {
            if (resultJson) {
                *resultJson = std::move(ctx.resultJson);
                return QJsonValue::Null;
            }
            // Wrapped so that any JSON value, a bare scalar too, parses.
            const QJsonDocument doc = QJsonDocument::fromJson("[" + ctx.resultJson + "]");
            return doc.array().at(0);
        }
        return result;
    } catch (const DbError& e) {
        // For a write, unwinding has already destroyed the Transaction and rolled back, and this
        // call then does nothing. The rollback has to come before answers(): PostgreSQL refuses
        // its SELECT inside a failed transaction, and a live connection would look lost.
        db.rollback();
        db.finishStatements();
        if (db.backend() == Backend::Postgres && !db.answers()) {
            db.markLost();
            logUnreachable(e.text());
            const bool write = method.access == Access::Write;
            // A read may run again, and so may a write that failed at BEGIN. A write lost later,
            // even during COMMIT, may have been stored, so its message asks the user to check
            // first.
            throw ConnectionLost(
                write && begun
                    ? QStringLiteral("A conexão com o banco de dados caiu durante %1; não é "
                                     "possível saber se foi gravado. Confira antes de repetir.")
                          .arg(method.name)
                    : QStringLiteral("O servidor não conseguiu acessar o banco de dados."),
                /*mayRunAgain=*/!write || !begun);
        }
        std::fprintf(stderr, "eventos-server: %s: erro de banco: %s\n", qPrintable(method.name),
                     e.what());
        throw RpcError(
            rpc_code::DatabaseError,
            method.access == Access::Write
                ? QStringLiteral("Erro no banco de dados ao executar %1. Nada foi gravado.")
                      .arg(method.name)
                : QStringLiteral("Erro no banco de dados ao executar %1.").arg(method.name));
    } catch (const dataset::PacketError& e) {
        // A packet found faulty while the handler runs is reported as invalid parameters, not
        // logged as a database failure.
        db.rollback();
        db.finishStatements();
        throw RpcError(rpc_code::InvalidParams, e.message());
    } catch (...) {
        // An RpcError thrown by the handler itself reaches the client unchanged, after the
        // cleanup.
        db.rollback();
        db.finishStatements();
        throw;
    }
}

} // namespace eventos::server
