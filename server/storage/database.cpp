/*
 * Gives each thread its own database connection and runs SQL on it, with failures thrown as
 * DbError. forThread opens a Db on first use and replaces it once it, or another connection since,
 * was found lost; exec then runs the statements and keeps the prepared ones for reuse.
 * Transactions are plain BEGIN, COMMIT and ROLLBACK statements sent through exec, with a flag in
 * the Db that tells whether one is open. Threads share only the atomic counters and the outage
 * state, which has its own mutex.
 */
#include "server/storage/database.h"

#include "platform/dataset/database_url.h"

#include <QAtomicInteger>
#include <QHash>
#include <QSqlError>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace eventos::server {

DatabaseConfig DatabaseConfig::parse(const QString& url, QString* error) {
    const std::optional<dataset::DatabaseUrl> u = dataset::parseDatabaseUrl(url, error);
    // A URL that cannot be read gives a default config, which names SQLite with an empty path. The
    // backend alone therefore does not show a failure; the error argument is handed on to the URL
    // parser.
    if (!u)
        return DatabaseConfig{};
    DatabaseConfig c;
    if (u->kind == dataset::DatabaseUrl::Kind::Sqlite) {
        c.backend = Backend::Sqlite;
        c.path = u->path;
        return c;
    }
    c.backend = Backend::Postgres;
    c.host = u->host;
    c.port = u->port;
    c.user = u->user;
    c.name = u->database;
    c.sslMode = u->sslMode;
    c.password = qEnvironmentVariable("EVENTOS_DB_PASSWORD");
    return c;
}

// Rebuilds the URL parts so that messages show the database in the URL's own form. The password is
// left out of the copy.
QString DatabaseConfig::describe() const {
    dataset::DatabaseUrl u;
    u.kind = backend == Backend::Sqlite ? dataset::DatabaseUrl::Kind::Sqlite
                                        : dataset::DatabaseUrl::Kind::Postgres;
    u.path = path;
    u.host = host;
    u.port = port;
    u.user = user;
    u.database = name;
    u.sslMode = sslMode;
    return u.display();
}

namespace {

// Numbers the connection names. It only goes up, so a reopened connection never takes the name of
// an earlier one.
QAtomicInteger<int> connectionCounter;
QAtomicInteger<qint64> openConnections;
// Goes up when a connection is found lost: every connection opened before is
// suspect.
QAtomicInteger<int> connectionGeneration;

// Guards the two variables below, which all threads share.
std::mutex outageMutex;
bool unreachable = false;
long long unreachableUnlogged = 0;

// Owned by the thread: when the thread ends, its Db is destroyed and the connection closed.
struct ThreadConnection {
    std::unique_ptr<Db> db;
};
thread_local ThreadConnection threadConnection;

[[noreturn]] void throwError(const QSqlError& e, const QString& sql);

// Prefers the database's own message to the driver's and adds the native code: "disk I/O error"
// with code 10 becomes "disk I/O error [10]".
QString errorText(const QSqlError& e) {
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.driverText();
    if (!e.nativeErrorCode().isEmpty())
        t += QStringLiteral(" [%1]").arg(e.nativeErrorCode());
    return t;
}

void throwError(const QSqlError& e, const QString& sql) {
    // simplified() puts a statement written over several lines on one line of the log. The text
    // still has its "?" marks; the bound values are not added.
    throw DbError(errorText(e) + QStringLiteral(" — ") + sql.simplified(), e.nativeErrorCode());
}

} // namespace

bool DbError::isUniqueViolation() const {
    // The codes are compared as text because the one field carries SQLSTATEs and SQLite result
    // codes alike.
    return nativeCode_ == QLatin1String("23505") || nativeCode_ == QLatin1String("19") ||
           nativeCode_ == QLatin1String("1555") || nativeCode_ == QLatin1String("2067");
}

Db& Db::forThread(const DatabaseConfig& config) {
    // The config matters only when a connection is opened; a thread that has a usable one gets it
    // back. The returned reference ends when a later call replaces the connection or
    // closeForThread runs, so it should be fetched anew for each call.
    auto& db = threadConnection.db;
    // With two connections opened at generation 0, marking one lost raises the counter to 1. The
    // other still carries 0, so its thread replaces it here at its next use, and the new one
    // carries 1.
    if (db && (db->lost_ || db->generation_ != connectionGeneration.loadAcquire()))
        db.reset();
    if (!db) {
        try {
            db = std::make_unique<Db>(config);
        } catch (const DbError& e) {
            logUnreachable(e.text());
            throw;
        }
        logReachedAgain();
    }
    return *db;
}

void Db::markLost() {
    // A connection raises the generation only once. Marking it again would otherwise condemn the
    // connections opened since.
    if (!lost_)
        connectionGeneration.fetchAndAddRelease(1);
    lost_ = true;
}

bool Db::answers() {
    if (lost_)
        return false;
    // Uses a query of its own instead of exec, so a dead link gives false and not an exception.
    // Any open transaction must be rolled back before asking, because PostgreSQL refuses
    // statements in a failed one.
    QSqlQuery q(handle());
    return q.exec(QStringLiteral("SELECT 1"));
}

QString sqliteWriteProblem(const QString& path) {
    const auto why = [](int error) {
        switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("sem permissão de escrita para o usuário do servidor");
        case EROFS:
            return QStringLiteral("o sistema de arquivos está montado somente para leitura");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
        }
    };
    const QFileInfo file(path);
    // A file that does not exist yet is no problem in itself; the folder check below then decides
    // whether it can be created.
    if (file.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QStringLiteral("o arquivo %1 não pode ser gravado: %2").arg(path, why(errno));
    const QString folder = file.absolutePath();
    if (QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QStringLiteral("a pasta %1 não permite criar arquivos (o SQLite guarda nela o "
                              "registro de gravações do banco): %2")
            .arg(folder, why(errno));
    return {};
}

void logUnreachable(const QString& text) {
    std::lock_guard lock(outageMutex);
    if (unreachable) {
        // Of three failures in a row the first is printed and the other two are counted here, and
        // logReachedAgain reports that 2.
        ++unreachableUnlogged;
        return;
    }
    unreachable = true;
    unreachableUnlogged = 0;
    std::fprintf(stderr, "eventos-server: banco de dados inacessível: %s\n", qPrintable(text));
}

void logReachedAgain() {
    std::lock_guard lock(outageMutex);
    // forThread calls this after every connection it opens, so the usual case is that there was no
    // outage to end.
    if (!unreachable)
        return;
    unreachable = false;
    std::fprintf(stderr,
                 "eventos-server: banco de dados acessível de novo (%lld falhas seguintes não "
                 "registradas)\n",
                 unreachableUnlogged);
}

void Db::closeForThread() {
    threadConnection.db.reset();
}

long long Db::openCount() {
    return openConnections.loadRelaxed();
}

QSqlDatabase addConnection(const DatabaseConfig& config, const QString& name,
                           const QString& connectOptions) {
    QSqlDatabase db = QSqlDatabase::addDatabase(
        config.backend == Backend::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"),
        name);
    if (config.backend == Backend::Sqlite) {
        db.setDatabaseName(config.path);
    } else {
        db.setHostName(config.host);
        db.setPort(config.port);
        db.setUserName(config.user);
        db.setDatabaseName(config.name);
        if (!config.password.isEmpty())
            db.setPassword(config.password);
    }
    QString options = connectOptions;
    // Qt separates options with semicolons: "connect_timeout=10" and the mode "require" give
    // "connect_timeout=10;sslmode=require".
    if (config.backend == Backend::Postgres && !config.sslMode.isEmpty())
        options += (options.isEmpty() ? QString() : QStringLiteral(";")) +
                   QStringLiteral("sslmode=") + config.sslMode;
    db.setConnectOptions(options);
    return db;
}

Db::Db(const DatabaseConfig& config)
    : config_(config),
      connectionName_(
          QStringLiteral("eventos-server-%1").arg(connectionCounter.fetchAndAddRelaxed(1))) {
    // SQLite: writers wait for each other instead of failing with "database is locked".
    QSqlDatabase db = addConnection(config, connectionName_,
                                    config.backend == Backend::Sqlite
                                        ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000")
                                        : QStringLiteral("connect_timeout=10"));
    if (!db.open()) {
        const QString text = errorText(db.lastError());
        // Qt wants no handle left when a connection is removed, so the local one is emptied first,
        // after its error text was taken. The removal has to happen here because the destructor
        // does not run for a constructor that throws.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw DbError(QStringLiteral("não foi possível abrir %1: %2").arg(config.describe(), text));
    }
    if (config.backend == Backend::Sqlite) {
        // WAL lets readers go on while one writer commits. FULL syncs the log
        // at every commit: a budget the user was told is confirmed survives a
        // power cut (NORMAL could lose the last commits; see the README for
        // what it costs).
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
    } else {
        exec(QStringLiteral("SET client_min_messages TO WARNING"));
    }
    generation_ = connectionGeneration.loadAcquire();
    // Last: a constructor that threw leaves no object whose destructor counts down.
    openConnections.fetchAndAddRelaxed(1);
}

Db::~Db() {
    openConnections.fetchAndSubRelaxed(1);
    // The cached queries use the connection's driver, so they go before it is closed.
    statements_.clear();
    {
        // The inner block ends the life of this handle before removeDatabase. The false keeps Qt
        // from opening a closed connection just to look it up.
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen()) {
            if (inTransaction_)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase Db::handle() const {
    // Looked up by name each time, so the Db holds no handle that would still be in use when its
    // destructor removes the connection.
    return QSqlDatabase::database(connectionName_, false);
}

QVariant Db::toStorage(const QVariant& value) {
    // A null value stays null and is stored as NULL, not as an empty text.
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        // Milliseconds are dropped: 18:30:05.123 is bound as 18:30:05. The fixed width makes the
        // texts sort in time order.
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return value;
    }
}

namespace {

// Qt binds a value given by position under a name it makes again for every
// value of every call (":0", ":1", ...; most of the time of a statement of
// hundreds of values). The statements are prepared with names written in
// place of their "?" instead, and bound by names made once per thread. Texts
// between quotes keep their "?".
QString withNamedPlaceholders(const QString& sql, int* count) {
    QString out;
    out.reserve(sql.size() + sql.size() / 4);
    *count = 0;
    // The quote character now open, or null outside quotes. "B = ? AND C = 'x?'" becomes "B = :p0
    // AND C = 'x?'" with a count of 1. A doubled quote inside a text closes and reopens it, so it
    // needs no case of its own.
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QStringLiteral(":p") + QString::number((*count)++);
            continue;
        }
        out += c;
    }
    return out;
}

const QString& placeholderName(int i) {
    // The names must match those withNamedPlaceholders writes, or the values would not be bound.
    // The returned reference holds until a higher index makes the list grow, so it is used at
    // once.
    thread_local std::vector<QString> names;
    while (names.size() <= static_cast<std::size_t>(i))
        names.push_back(QStringLiteral(":p") + QString::number(names.size()));
    return names[static_cast<std::size_t>(i)];
}

} // namespace

QSqlQuery Db::exec(const QString& sql, const QVariantList& binds) {
    // Statements without values, BEGIN and COMMIT among them, run directly and are not cached.
    if (binds.isEmpty()) {
        QSqlQuery q(handle());
        // Forward only spares Qt from keeping rows already read, so callers can only step ahead
        // with next(). It has to be set before the statement runs.
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throwError(q.lastError(), sql);
        return q;
    }
    // A statement of many parameters (a long list of codes) is rare and costly
    // to keep: it is prepared for this run only.
    if (binds.size() > kMaxBindsCached) {
        QSqlQuery q(handle());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throwError(q.lastError(), sql);
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, toStorage(binds.at(i)));
        if (!q.exec())
            throwError(q.lastError(), sql);
        return q;
    }
    auto& cache = statements_;
    auto it = cache.find(sql);
    if (it == cache.end()) {
        QSqlQuery q(handle());
        q.setForwardOnly(true);
        int count = 0;
        const QString named = withNamedPlaceholders(sql, &count);
        // Prepared before anything is dropped, so a statement the database refuses leaves the
        // cache as it was.
        if (!q.prepare(named))
            throwError(q.lastError(), sql);
        // A caller still holding a copy of one dropped keeps it alive.
        while (!cache.empty() && (int(cache.size()) >= kMaxStatements ||
                                  cachedBinds_ + binds.size() > kMaxCachedBindsInAll)) {
            // Drops the least recently used entry until both limits hold. With 3900 values cached,
            // a statement of 300 would make 4200, over 4096, so entries go until at most 3796
            // remain. An entry has at most 512 values, so it fits at the latest when the cache is
            // empty.
            auto oldest = cache.begin();
            for (auto i = cache.begin(); i != cache.end(); ++i)
                if (i->second.lastUse < oldest->second.lastUse)
                    oldest = i;
            cachedBinds_ -= oldest->second.binds;
            cache.erase(oldest);
        }
        cachedBinds_ += binds.size();
        it = cache.emplace(sql, Statement{std::move(q), 0, binds.size(), count}).first;
    }
    // A running count instead of a clock, so no two uses are equal and the order is exact.
    it->second.lastUse = ++uses_;
    QSqlQuery& q = it->second.query;
    // Ends the previous run, which may have unread rows, before new values are bound. A query
    // returned earlier for the same text shares this statement and loses its rows, so a caller
    // must finish reading before running that text again.
    q.finish();
    if (it->second.placeholders == binds.size()) {
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(placeholderName(i), toStorage(binds.at(i)));
    } else {
        // More or fewer values than the statement takes: Qt's own message.
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, toStorage(binds.at(i)));
    }
    if (!q.exec())
        throwError(q.lastError(), sql);
        // The copy shares the cached statement (Qt's queries are implicitly
        // shared); the cache keeps it prepared for the next call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return q;
#pragma GCC diagnostic pop
}

int Db::execAffected(const QString& sql, const QVariantList& binds) {
    QSqlQuery q = exec(sql, binds);
    return q.numRowsAffected();
}

void Db::begin(bool write) {
    // Transactions do not nest. The write flag makes a difference only on SQLite; PostgreSQL gets
    // a plain BEGIN either way.
    if (inTransaction_)
        throw DbError(QStringLiteral("transação já aberta"));
    if (config_.backend == Backend::Sqlite)
        exec(write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    else
        exec(QStringLiteral("BEGIN"));
    // Set only after BEGIN succeeded, so a failed one leaves nothing to roll back.
    inTransaction_ = true;
}

void Db::finishStatements() {
    // The statements stay prepared and only their results are released. Queries callers still hold
    // from the cache lose their rows too.
    for (auto& [sql, s] : statements_)
        s.query.finish();
}

void Db::commit() {
    // Finished statements hold no locks the commit would wait for.
    finishStatements();
    exec(QStringLiteral("COMMIT"));
    // Cleared only after COMMIT succeeded. If it throws, the flag still stands and the
    // Transaction's destructor rolls back.
    inTransaction_ = false;
}

void Db::rollback() noexcept {
    // Without an open transaction this does nothing, so a Transaction and the code that catches
    // its exception may both call it.
    if (!inTransaction_)
        return;
    // Cleared before the attempt, so a ROLLBACK that fails is not tried again. Nothing may escape
    // from here: the call comes from a destructor, often while another exception is unwinding.
    inTransaction_ = false;
    try {
        for (auto& [sql, s] : statements_)
            s.query.finish();
        exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // A connection lost mid-transaction rolls back on the server anyway.
    }
}

} // namespace eventos::server
