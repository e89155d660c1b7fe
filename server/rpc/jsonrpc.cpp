#include "server/rpc/jsonrpc.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <cstdio>

namespace eventos::server {

namespace {

QJsonObject errorObject(const QJsonValue& id, int code, const QString& message) {
    return QJsonObject{{"jsonrpc", "2.0"},
                       {"id", id},
                       {"error", QJsonObject{{"code", code}, {"message", message}}}};
}

// Expects an array or an object: toObject() gives an empty object for a scalar, which would go out
// as "{}".
QByteArray toBody(const QJsonValue& v) {
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

QByteArray errorText(const QJsonValue& id, int code, const QString& message) {
    return toBody(errorObject(id, code, message));
}

// {"id":…,"jsonrpc":"2.0","result":…} around a result written as JSON text,
// members in the order QJsonDocument writes them.
QByteArray successText(const QJsonValue& id, const QByteArray& result) {
    // With id 7 the envelope starts as {"id":7,"jsonrpc":"2.0"}; without its last brace it can
    // take the result as a further member. The result text is pasted in unparsed, so it must
    // already be valid JSON.
    QByteArray envelope = toBody(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}});
    envelope.chop(1); // the closing brace
    // The 12 spare bytes cover the 10 of ,"result": and the closing brace.
    envelope.reserve(envelope.size() + result.size() + 12);
    envelope += ",\"result\":";
    envelope += result;
    envelope += '}';
    return envelope;
}

} // namespace

bool isValidUtf8(const QByteArray& bytes) {
    // Stateless: a sequence cut at the end is an error, not input kept for a
    // next chunk. Qt's decoder refuses overlong forms, surrogates and code
    // points above U+10FFFF, as RFC 3629 asks.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // hasError() tells nothing until this conversion has run the decoder, so the unused string has
    // to stay.
    const QString text = decoder.decode(bytes); // decodes on conversion
    Q_UNUSED(text);
    return !decoder.hasError();
}

namespace {

// The reply to a call of a batch that was not run (JSON-RPC 2.0: a request
// without an id is a notification and gets none).
QByteArray notRun(const QJsonValue& request, bool* notification) {
    const QJsonObject req = request.toObject();
    *notification = request.isObject() && !req.contains(QLatin1String("id"));
    const QJsonValue id = req.value(QLatin1String("id"));
    return errorText(id.isString() || id.isDouble() ? id : QJsonValue(QJsonValue::Null),
                     rpc_code::TooLarge,
                     QStringLiteral("Chamada não executada: a resposta do lote passou de %1 MiB; "
                                    "envie-a em outro lote.")
                         .arg(kMaxBatchReplyBytes >> 20));
}

} // namespace

// The id is null because no request id is known at this point; HttpServer also uses this for
// failures it answers without calling handle().
QByteArray RpcService::errorBody(int code, const QString& message) {
    return toBody(errorObject(QJsonValue::Null, code, message));
}

RpcReply RpcService::handle(const QByteArray& body, QList<CallRecord>* calls) const {
    QElapsedTimer timer;
    timer.start();
    // A body refused as a whole counts as one call that named no method.
    const auto refused = [&](int code, const QString& message) {
        RpcReply r{200, errorBody(code, message)};
        if (calls)
            calls->append(CallRecord{{}, code, timer.nsecsElapsed() / 1e9, r.body.size()});
        return r;
    };
    // JSON writes U+0000 in a text only as the escape (or as a NUL byte, which
    // is no valid JSON): a body without either spares every call the search
    // of each of its texts (a tenth of the time of a large packet).
    const bool mayHoldNul =
        body.contains('\0') || body.contains("\\u0000") || body.contains("\\U0000");
    // One call of the body, timed and recorded.
    const auto one = [&](const QJsonValue& request, bool* notification) {
        QElapsedTimer callTimer;
        callTimer.start();
        CallRecord record;
        QByteArray reply = handleOne(request, notification, &record, mayHoldNul);
        if (calls) {
            record.seconds = callTimer.nsecsElapsed() / 1e9;
            record.replyBytes = *notification ? 0 : reply.size();
            calls->append(std::move(record));
        }
        return reply;
    };
    if (!isValidUtf8(body))
        return refused(rpc_code::ParseError,
                       QStringLiteral("A requisição não está em UTF-8 válido."));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // A lone scalar is valid JSON (RFC 8259) but no request.
        QJsonParseError wrapped;
        QJsonDocument::fromJson("[" + body + "]", &wrapped);
        if (wrapped.error == QJsonParseError::NoError)
            return refused(rpc_code::InvalidRequest,
                           QStringLiteral("A requisição deve ser um objeto JSON-RPC 2.0."));
    }
    if (parseError.error != QJsonParseError::NoError)
        return refused(rpc_code::ParseError,
                       QStringLiteral("A requisição não é um JSON válido (posição %1).")
                           .arg(parseError.offset));
    if (doc.isArray()) {
        // JSON-RPC 2.0 batch: one reply per request that is not a notification.
        const QJsonArray batch = doc.array();
        if (batch.isEmpty())
            return refused(rpc_code::InvalidRequest, QStringLiteral("Lote de chamadas vazio."));
        if (batch.size() > kMaxBatchCalls)
            return refused(rpc_code::InvalidRequest,
                           QStringLiteral("O lote tem %1 chamadas; o máximo é %2 por lote.")
                               .arg(batch.size())
                               .arg(kMaxBatchCalls));
        QList<QByteArray> replies;
        qsizetype replyBytes = 0;
        for (const QJsonValue& r : batch) {
            bool notification = false;
            // Past the reply's bound the rest is not run; each call says so,
            // so that no caller takes a call left out for one that was made.
            QByteArray reply =
                replyBytes > kMaxBatchReplyBytes ? notRun(r, &notification) : one(r, &notification);
            if (!notification) {
                replyBytes += reply.size();
                replies.append(std::move(reply));
            }
        }
        if (replies.isEmpty())
            return {204, {}};
        return {200, '[' + replies.join(',') + ']'};
    }
    bool notification = false;
    QByteArray reply = one(doc.object(), &notification);
    if (notification)
        return {204, {}};
    return {200, std::move(reply)};
}

QByteArray RpcService::handleOne(const QJsonValue& request, bool* notification,
                                 CallRecord* call, bool mayHoldNul) const {
    *notification = false;
    const auto fail = [call](const QJsonValue& id, int code, const QString& message) {
        call->errorCode = code;
        return errorText(id, code, message);
    };
    if (!request.isObject())
        return fail(QJsonValue::Null, rpc_code::InvalidRequest,
                    QStringLiteral("A requisição deve ser um objeto JSON-RPC 2.0."));
    const QJsonObject req = request.toObject();
    const QJsonValue id = req.value(QLatin1String("id"));
    const bool hasId = req.contains(QLatin1String("id"));
    // An id must be a string, a number or null (JSON-RPC 2.0, section 4).
    if (hasId && !id.isString() && !id.isDouble() && !id.isNull())
        return fail(QJsonValue::Null, rpc_code::InvalidRequest,
                    QStringLiteral("O campo \"id\" deve ser texto, número ou null."));
    const QJsonValue replyId = hasId ? id : QJsonValue(QJsonValue::Null);
    if (req.value(QLatin1String("jsonrpc")) != QJsonValue(QStringLiteral("2.0")))
        return fail(replyId, rpc_code::InvalidRequest,
                    QStringLiteral("O campo \"jsonrpc\" deve ser \"2.0\"."));
    const QJsonValue methodValue = req.value(QLatin1String("method"));
    if (!methodValue.isString())
        return fail(replyId, rpc_code::InvalidRequest,
                    QStringLiteral("O campo \"method\" deve ser um texto."));
    const QJsonValue paramsValue = req.value(QLatin1String("params"));
    if (!paramsValue.isUndefined() && !paramsValue.isArray())
        return fail(replyId, rpc_code::InvalidParams,
                    QStringLiteral("Os argumentos (\"params\") devem vir em uma lista, na "
                                   "ordem do método."));
    *notification = !hasId;

    const QString name = methodValue.toString();
    const Method* method = registry_.find(name);
    if (!method)
        return fail(replyId, rpc_code::MethodNotFound,
                    QStringLiteral("Método desconhecido: %1.").arg(name.left(100)));
    call->method = method->name;
    try {
        // Arguments first: a malformed call never costs a database connection.
        const Args args(paramsValue.toArray(), method->params, mayHoldNul);
        for (int attempt = 1;; ++attempt) {
            try {
                Db& db = Db::forThread(database_);
                QByteArray resultJson;
                const QJsonValue result = invoke(*method, db, args, &resultJson);
                if (!resultJson.isEmpty())
                    return successText(replyId, resultJson);
                return toBody(QJsonObject{{"jsonrpc", "2.0"}, {"id", replyId}, {"result", result}});
            } catch (const ConnectionLost& e) {
                // Once more on a new connection, when that cannot do it twice.
                if (attempt > 1 || !e.mayRunAgain())
                    throw;
            }
        }
    } catch (const RpcError& e) {
        return fail(replyId, e.code(), e.message());
    } catch (const DbError&) {
        // Opening the connection failed, before the method ran (logged by
        // Db::forThread, once per outage).
        Db::closeForThread();
        return fail(replyId, rpc_code::DatabaseError,
                    QStringLiteral("O servidor não conseguiu acessar o banco de dados."));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "eventos-server: %s: erro interno: %s\n", qPrintable(name), e.what());
        return fail(replyId, rpc_code::InternalError,
                    QStringLiteral("Erro interno do servidor ao executar %1.").arg(name));
    }
}

} // namespace eventos::server
