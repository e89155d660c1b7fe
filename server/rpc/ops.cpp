/*
 * Turns finished calls into log lines and counters, and answers the two operator routes. After a
 * body is handled, recordCalls passes each record to the metrics and, unless the level is quiet,
 * to formatCallLine and writeLine. A GET goes through get, which either probes the database on a
 * connection made for that probe or renders the metrics. Calls may come from several threads: the
 * busy count and the last health result are atomics, and the metrics hold their own lock.
 */
#include "server/rpc/ops.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace eventos::server {

// Case and surrounding spaces don't matter: " INFO " gives Info. Any other text, the empty one
// included, gives nullopt, and the caller decides what that means.
std::optional<LogLevel> parseLogLevel(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("quiet"))
        return LogLevel::Quiet;
    if (t == QLatin1String("info"))
        return LogLevel::Info;
    if (t == QLatin1String("debug"))
        return LogLevel::Debug;
    return std::nullopt;
}

QByteArray formatCallLine(const QDateTime& when, const QString& peer, const CallRecord& call,
                          int slowCallMs) {
    const double ms = call.seconds * 1000.0;
    QByteArray line = when.toUTC().toString(Qt::ISODateWithMs).toUtf8();
    line += " peer=" + peer.toUtf8();
    line +=
        " method=" + (call.method.isEmpty() ? QByteArray(kNoMethodLabel) : call.method.toUtf8());
    line += " ms=" + QByteArray::number(ms, 'f', 1);
    line +=
        " outcome=" + (call.errorCode == 0 ? QByteArray("ok") : QByteArray::number(call.errorCode));
    line += " bytes=" + QByteArray::number(call.replyBytes);
    // Compares the unrounded time: with a limit of 1000, a call of 999.96 ms prints as 1000.0 but
    // isn't marked. A limit of zero or less turns the mark off.
    if (slowCallMs > 0 && ms >= slowCallMs)
        line += " slow";
    return line;
}

namespace {

// Qt's connection names are shared by the whole process, and adding a name again replaces the
// connection that had it. A number per probe keeps overlapping probes apart.
QAtomicInteger<int> probeCounter;

HealthStatus unhealthy(const char* database, const QString& reason, const QString& detail) {
    return HealthStatus{false, QString::fromLatin1(database), reason, detail};
}

} // namespace

HealthStatus checkDatabase(const DatabaseConfig& config, std::chrono::milliseconds limit) {
    const QString name =
        QStringLiteral("eventos-health-%1").arg(probeCounter.fetchAndAddRelaxed(1));
    const int limitMs = int(limit.count());
    QElapsedTimer timer;
    timer.start();
    HealthStatus status;
    {
        // SQLite read only: a probe never creates the file it is asked about.
        // libpq waits at least 2 s for a connection.
        QSqlDatabase db = addConnection(
            config, name,
            config.backend == Backend::Sqlite
                ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(limitMs)
                : QStringLiteral("connect_timeout=%1").arg(std::max(2, (limitMs + 999) / 1000)));
        if (!db.open()) {
            status = unhealthy("unreachable",
                               QStringLiteral("Não foi possível conectar ao banco de dados."),
                               db.lastError().text());
        } else {
            QSqlQuery q(db);
            bool ran = true;
            if (config.backend == Backend::Postgres)
                ran = q.exec(QStringLiteral("SET statement_timeout = %1").arg(limitMs));
            // Reads the schema, so a SQLite file that is not a database fails here.
            ran = ran &&
                  q.exec(config.backend == Backend::Sqlite
                             ? QStringLiteral("SELECT count(*) FROM sqlite_master")
                             : QStringLiteral("SELECT 1")) &&
                  q.next();
            // The && chain stops at the first step that fails, so lastError speaks of that step.
            if (!ran)
                status = unhealthy("error",
                                   QStringLiteral("O banco de dados não executou a consulta "
                                                  "de verificação."),
                                   q.lastError().text());
            else
                status = HealthStatus{true, QStringLiteral("ok"), {}, {}};
        }
    }
    // Must follow the inner block: db and q have to be destroyed before the name is removed, or Qt
    // warns that the connection is still in use.
    QSqlDatabase::removeDatabase(name);
    // Measured afterwards, over connecting, querying and closing, and it overrides any earlier
    // result, success included. With a limit of 1000 ms a PostgreSQL connection may wait 2 s, and
    // the probe then reports "timeout". The driver's text found before is kept as detail.
    if (timer.elapsed() > limitMs)
        status = unhealthy("timeout",
                           QStringLiteral("O banco de dados não respondeu em %1 ms.").arg(limitMs),
                           status.detail);
    return status;
}

QByteArray healthBody(const HealthStatus& status) {
    // Written by hand to keep "status" first, as load balancers' examples match it.
    const auto text = [](const QString& v) {
        // Lets Qt do the quoting and escaping: the text goes into a one-element array, ["ok"], and
        // cutting the first and last byte leaves "ok" with its quotes.
        QByteArray t = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return t.mid(1, t.size() - 2);
    };
    QByteArray body =
        "{\"status\":" + text(status.ok ? QStringLiteral("ok") : QStringLiteral("unavailable")) +
        ",\"database\":" + text(status.database);
    // A healthy body is just {"status":"ok","database":"ok"}; the reason is added on failure, and
    // detail is left out in both cases.
    if (!status.ok)
        body += ",\"reason\":" + text(status.reason);
    return body + '}';
}

// The method names fix the series of metrics_; maxPool is only reported, not enforced here.
Ops::Ops(OpsOptions options, const QStringList& methods, DatabaseConfig database, int maxPool)
    : options_(options), metrics_(methods), database_(std::move(database)), maxPool_(maxPool) {}

void Ops::writeLine(const QByteArray& line) const {
    // One write per line: stdio locks stderr for the call, so the lines of
    // concurrent calls never interleave.
    std::fputs((line + '\n').constData(), stderr);
}

// The calls of one body share a timestamp, taken after the last of them ended. The log level
// affects only the lines; the counters are updated at each level.
void Ops::recordCalls(const QString& peer, const QList<CallRecord>& calls) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const CallRecord& c : calls) {
        metrics_.recordCall(c.method, c.errorCode != 0, c.seconds);
        if (options_.logLevel != LogLevel::Quiet)
            writeLine(formatCallLine(now, peer, c, options_.slowCallMs));
    }
}

void Ops::logRequest(const QString& peer, const std::string& method, const std::string& path,
                     int httpStatus) const {
    if (options_.logLevel != LogLevel::Debug)
        return;
    // Both come from the client: nothing in them may split the line.
    const auto shown = [](const std::string& text) {
        // Cut to 200 UTF-16 units first, which bounds the line. Spaces are replaced too, since
        // they separate the fields: "/a b" is shown as "/a_b".
        QString t = QString::fromStdString(text).left(200);
        for (QChar& c : t)
            if (!c.isPrint() || c.isSpace())
                c = QLatin1Char('_');
        return t.toUtf8();
    };
    writeLine(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() +
              " peer=" + peer.toUtf8() + " request=" + shown(method) + " path=" + shown(path) +
              " status=" + QByteArray::number(httpStatus));
}

// Exact match: "/health/" isn't a route. Ask this before get, which treats every path other than
// "/health" as the metrics.
bool Ops::routes(const std::string& path) {
    return path == "/health" || path == "/metrics";
}

OpsReply Ops::get(const std::string& path, bool authorized, const QString& peer) {
    OpsReply res;
    if (path == "/health") {
        // Runs before authorized is looked at, so the probe needs no token. It blocks the calling
        // thread until the database answers or gives up.
        const HealthStatus s = checkDatabase(database_, std::chrono::milliseconds(1000));
        // A load balancer polls every few seconds: the log says when the
        // answer changes, not at every poll.
        const bool wasFailing = healthFailing_.exchange(!s.ok);
        // exchange stores the new state and returns the old one in a single step, so of two polls
        // that see the same change only one logs it. Results ok, failed, failed, ok log the second
        // and the fourth. simplified() folds a driver message of several lines into one.
        if (!s.ok && !wasFailing)
            std::fprintf(stderr, "eventos-server: verificação de saúde: %s (%s)\n",
                         qPrintable(s.reason), qPrintable(s.detail.simplified()));
        else if (s.ok && wasFailing)
            std::fprintf(stderr, "eventos-server: verificação de saúde: o banco de dados voltou a "
                                 "responder\n");
        res.status = s.ok ? 200 : 503;
        // Keeps caches from answering a later poll with an old state.
        res.headers.emplace_back("Cache-Control", "no-store");
        res.contentType = "application/json; charset=utf-8";
        res.body = healthBody(s).toStdString();
    } else if (!authorized) {
        res.status = 401;
        // HTTP requires a 401 to name the scheme the client should use.
        res.headers.emplace_back("WWW-Authenticate", "Bearer");
        res.contentType = "text/plain; charset=utf-8";
        res.body = "acesso negado: chave de acesso ausente ou inválida\n";
    } else {
        // The figures are read one after another with no common lock, so under load they may be
        // slightly out of step.
        Metrics::PoolState pool;
        pool.open = Db::openCount();
        pool.inUse = busy_.load(std::memory_order_relaxed);
        pool.max = maxPool_;
        res.contentType = "text/plain; version=0.0.4; charset=utf-8";
        res.body = metrics_.render(pool, QStringLiteral(EVENTOS_VERSION)).toStdString();
    }
    // Reached by all three outcomes, so a refused request is logged with its 401.
    logRequest(peer, "GET", path, res.status);
    return res;
}

} // namespace eventos::server
