#pragma once
// Storage access of the application server: which database to use, one Qt SQL
// connection per thread (QSqlDatabase handles must not cross threads), and
// parameterised statements that throw instead of returning false.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <stdexcept>
#include <unordered_map>

namespace eventos::server {

enum class Backend { Sqlite, Postgres };

struct DatabaseConfig {
    Backend backend = Backend::Sqlite;
    QString path; // SQLite file
    QString host; // PostgreSQL
    int port = 5432;
    QString user;
    QString name;
    QString sslMode; // libpq's sslmode; empty: its default
    // Taken from the environment (EVENTOS_DB_PASSWORD, else libpq's own
    // PGPASSWORD / ~/.pgpass); never part of the URL and never printed.
    QString password;

    // "sqlite:PATH" or "postgresql://USER@HOST:PORT/DB", read as the host reads
    // it (dataset::parseDatabaseUrl). A password inside the URL is refused:
    // command lines are visible to every user of the machine.
    static DatabaseConfig parse(const QString& url, QString* error);
    QString describe() const; // for messages: no password
};

// A Qt SQL connection to the configured database under `name`, not opened
// yet; connectOptions as the driver takes them (QSqlDatabase::setConnectOptions).
QSqlDatabase addConnection(const DatabaseConfig& config, const QString& name,
                           const QString& connectOptions);

// A statement or connection failure. what() holds the driver's text, which is
// written to the server's log; clients get a Portuguese summary.
class DbError : public std::runtime_error {
  public:
    explicit DbError(const QString& text, QString nativeCode = {})
        : std::runtime_error(text.toStdString()), nativeCode_(std::move(nativeCode)) {}
    QString text() const { return QString::fromStdString(what()); }
    // SQLSTATE on PostgreSQL, the SQLite result code on SQLite.
    const QString& nativeCode() const { return nativeCode_; }
    // A primary-key or unique constraint refused the row.
    bool isUniqueViolation() const;

  private:
    QString nativeCode_;
};

class Db {
  public:
    // The connection of the calling thread, opened on first use.
    static Db& forThread(const DatabaseConfig& config);
    // Closes and forgets the calling thread's connection (tests, shutdown).
    static void closeForThread();
    // Connections of this process that are open now.
    static long long openCount();

    // A connection found dead (the database restarted, or the link broke) is
    // marked lost; the thread's next call opens a new one. A restart ends
    // every session at once, so each connection opened before one was found
    // lost is replaced before its next use too, instead of failing a call.
    void markLost();
    // After a failed statement: whether the connection still answers. Only
    // asked on PostgreSQL; an SQLite file has no connection to lose.
    bool answers();

    explicit Db(const DatabaseConfig& config);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    Backend backend() const { return config_.backend; }
    const DatabaseConfig& config() const { return config_; }
    QSqlDatabase handle() const;

    // Runs one statement with positional "?" parameters. Dates and times are
    // bound in one text form on both back ends (see toStorage).
    QSqlQuery exec(const QString& sql, const QVariantList& binds = {});
    // Rows affected by a data-changing statement.
    int execAffected(const QString& sql, const QVariantList& binds = {});

    // A write transaction takes the SQLite write lock at once (BEGIN
    // IMMEDIATE), so two writers queue on the busy timeout instead of one of
    // them failing when it upgrades a read lock.
    void begin(bool write);
    void commit();
    void rollback() noexcept;
    bool inTransaction() const { return inTransaction_; }
    // Resets every cached statement, so no finished read keeps a snapshot
    // (and, on SQLite, the WAL from being checkpointed) between calls.
    void finishStatements();

    // Storage form of a value: QDateTime as "yyyy-MM-ddTHH:mm:ss", QDate as
    // "yyyy-MM-dd"; everything else unchanged.
    static QVariant toStorage(const QVariant& value);

  private:
    DatabaseConfig config_;
    QString connectionName_;
    // Prepared statements by text: on PostgreSQL a prepare is a round trip of
    // its own, which would double the cost of every statement. Bounded: a list
    // of codes makes a statement text per length, each holding memory in the
    // driver (and on PostgreSQL in the session); the one used longest ago goes.
    // The driver's memory of a statement grows with its parameters, so they
    // are bounded too: one of more than kMaxBindsCached is not kept at all.
    struct Statement {
        QSqlQuery query;
        quint64 lastUse = 0;
        qsizetype binds = 0;
        // How many "?" it was prepared with, each written in as a name
        // (":p0", ":p1", ...) that is bound by name (see exec).
        qsizetype placeholders = -1;
    };
    std::unordered_map<QString, Statement> statements_;
    quint64 uses_ = 0;
    qsizetype cachedBinds_ = 0;

  public:
    static constexpr int kMaxStatements = 128;
    // The row batches' VALUES lists reach 512 parameters.
    static constexpr int kMaxBindsCached = 512;
    static constexpr int kMaxCachedBindsInAll = 4096;
    int cachedStatements() const { return int(statements_.size()); }

  private:
    bool inTransaction_ = false;
    bool lost_ = false;
    int generation_ = 0; // of the connections, when this one was opened
};

// Why the server could not write to an SQLite database at that path, in
// Portuguese; empty when it can. The file must be writable, and so must its
// folder (the write-ahead log is kept beside it, and a new file made there).
QString sqliteWriteProblem(const QString& path);

// What a failure of the database is worth writing to the log: the first
// failure to reach it is written, the next ones while it stays unreachable are
// only counted, and the return is written with that count. Thread-safe.
void logUnreachable(const QString& text);
void logReachedAgain();

// Begins on construction, rolls back on destruction unless committed.
class Transaction {
  public:
    Transaction(Db& db, bool write) : db_(db) { db_.begin(write); }
    ~Transaction() {
        if (!done_)
            db_.rollback();
    }
    void commit() {
        db_.commit();
        done_ = true;
    }

  private:
    Db& db_;
    bool done_ = false;
};

} // namespace eventos::server
