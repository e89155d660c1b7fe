/*
 * Registers, opens and drops the single named Qt SQL connection for lookups, over SQLite or
 * PostgreSQL. Opening removes the earlier connection first, then registers the driver, sets its
 * options and opens it. A failure after registration takes the name out of Qt's registry before
 * throwing, so no half-open connection stays behind.
 */
#include "platform/host/lookupdb.h"

#include "platform/client/lookupquery.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace eventos::host {

namespace {

// The text travels as UTF-8, so a catcher has to decode what() with fromUtf8 to keep the accents.
[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

} // namespace

QSqlDatabase openLookupConnection(const dataset::DatabaseUrl& url) {
    // Runs before any check, so a failed open also leaves the earlier connection gone.
    closeLookupConnection();
    const QString name = QString::fromLatin1(client::kLookupConnection);
    if (url.kind == dataset::DatabaseUrl::Kind::Sqlite) {
        // A read-only open would otherwise fail with SQLite's terse "unable to
        // open database file"; say which file is missing.
        if (!QFileInfo(url.path).isFile())
            fail(QStringLiteral("Banco de dados não encontrado: %1.").arg(url.path));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(url.path);
        // Must precede open(), since options do not affect a connection already open. A locked
        // file is retried for up to 5000 ms before a query fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            // Copy the error before dropping the handle, and drop the handle before
            // removeDatabase, which expects no live copy.
            const QString why = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            fail(QStringLiteral("Não foi possível abrir o banco de dados %1: %2")
                     .arg(url.path, why));
        }
        return db;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(url.host);
    db.setPort(url.port);
    db.setDatabaseName(url.database);
    db.setUserName(url.user);
    if (!url.password.isEmpty())
        db.setPassword(url.password);
    // Read-only from the first statement on, set by the server at session start;
    // the SET below repeats it in case a pooler drops startup options.
    QString options =
        QStringLiteral("connect_timeout=10;options='-c default_transaction_read_only=on'");
    if (!url.sslMode.isEmpty())
        options += QStringLiteral(";sslmode=") + url.sslMode;
    db.setConnectOptions(options);
    if (!db.open()) {
        const QString why = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        fail(QStringLiteral("Não foi possível conectar ao banco de dados %1: %2")
                 .arg(url.display(), why));
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))) {
        const QString why = q.lastError().text();
        // The query refers to the connection too, so it is released before the handle.
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        fail(QStringLiteral("Não foi possível abrir o banco de dados %1 só para leitura: %2")
                 .arg(url.display(), why));
    }
    return db;
}

void closeLookupConnection() {
    const QString name = QString::fromLatin1(client::kLookupConnection);
    if (!QSqlDatabase::contains(name))
        return;
    {
        // open=false avoids reopening a closed connection just to close it; the block ends the
        // handle before the removal.
        QSqlDatabase db = QSqlDatabase::database(name, /*open=*/false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace eventos::host
