/*
 * Creates the application object once for the whole process and gives a test a seeded SQLite file
 * behind the connection name that the lookup queries use. LookupDb writes its file through a
 * temporary connection, then opens it again read-only under the shared name and drops that name
 * when destroyed. The name is global to the process, so a test must let go of one LookupDb before
 * another is built.
 */
#pragma once
// What the screen tests share: one QApplication (offscreen), a real SQLite
// lookup database on the host's connection name, and acting on a modal dialog
// once it is up.
#include "platform/client/lookupquery.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace eventos::testing {

// The object is built on the first call and never deleted, so it outlives the fixtures.
// QApplication keeps a reference to argc and uses argv for as long as it lives, which is why these
// are static.
inline QApplication& app() {
    static int argc = 1;
    static char name[] = "screen_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // Must come before the constructor, which reads the variable to choose the platform
        // plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// A lookup database file with the reference tables the forms read; the codes
// are stored zero-padded, as the office keeps them.
class LookupDb {
  public:
    LookupDb() {
        app();
        path_ = dir_.filePath(QStringLiteral("lookup.sqlite"));
        {
            // The inner block ends the life of db and q before removeDatabase runs; Qt warns and
            // leaves the handles unusable if a connection is removed while still in use.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
            db.setDatabaseName(path_);
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            const char* statements[] = {
                "CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) PRIMARY KEY, NMFILIAL VARCHAR(50))",
                "INSERT INTO FILIAL VALUES ('0001', 'Matriz'), ('0002', 'Filial Centro')",
                "CREATE TABLE TIPOEVENTO (CDTIPOEVENTO VARCHAR(3) PRIMARY KEY, NMTIPOEVENTO "
                "VARCHAR(40))",
                "INSERT INTO TIPOEVENTO VALUES ('001', 'Casamento'), ('002', 'Aniversário')",
                "CREATE TABLE TIPOSERVEVEN (CDTPSERVEVEN VARCHAR(3) PRIMARY KEY, NMTPSERVEVEN "
                "VARCHAR(40))",
                "INSERT INTO TIPOSERVEVEN VALUES ('001', 'Buffet completo'), ('007', 'Coquetel')",
                "CREATE TABLE PRECOBASE (CDPRECOBASE VARCHAR(2) PRIMARY KEY, DSPRECOBASE "
                "VARCHAR(30))",
                "INSERT INTO PRECOBASE VALUES ('01', 'Tabela padrão'), ('02', 'Tabela de verão')",
                "CREATE TABLE GRUPTOTAPROD (CDGRTOTAPROD VARCHAR(10) PRIMARY KEY, NMGRTOTAPROD "
                "VARCHAR(50))",
                "INSERT INTO GRUPTOTAPROD VALUES ('001', 'Alimentos'), ('002', 'Bebidas')",
                "CREATE TABLE TURNO (NRTURNO VARCHAR(2) PRIMARY KEY, DSTURNO VARCHAR(20))",
                "INSERT INTO TURNO VALUES ('01', 'Manhã'), ('02', 'Noite')",
                "CREATE TABLE SUBGRUPPROD (CDGRUPPROD VARCHAR(10), CDSUBGRPROD VARCHAR(10), "
                "NMSUBGRPROD VARCHAR(40), PRIMARY KEY (CDGRUPPROD, CDSUBGRPROD))",
                "INSERT INTO SUBGRUPPROD VALUES ('1', '0000000001', 'Salgados'), "
                "('1', '0000000002', 'Doces')",
            };
            QSqlQuery q(db);
            // The SQLite driver takes one statement per exec, hence the array.
            for (const char* s : statements)
                EXPECT_TRUE(q.exec(QString::fromUtf8(s)))
                    << s << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QString::fromLatin1(client::kLookupConnection));
        db.setDatabaseName(path_);
        // Options take effect at open, so they are set first.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    // The braces destroy the temporary handle before the name is removed. The body runs before the
    // members go, so the file is closed by the time the directory is deleted.
    ~LookupDb() {
        { QSqlDatabase::database(QString::fromLatin1(client::kLookupConnection)).close(); }
        QSqlDatabase::removeDatabase(QString::fromLatin1(client::kLookupConnection));
    }
    QString path() const { return path_; }

  private:
    QTemporaryDir dir_;
    QString path_;
};

} // namespace eventos::testing
