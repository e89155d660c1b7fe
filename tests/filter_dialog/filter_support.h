#pragma once
// What the filter dialog tests share: one QApplication (offscreen) with its
// settings in a private folder, a real SQLite lookup database on the host's
// connection name holding the type tables the test asks for, and acting on the
// dialog once it is up inside CriaFiltroOrcPadrao.
#include "platform/client/lookupquery.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace eventos::filter::testing {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "filter_dialog_tests";
    static char* argv[] = {name, nullptr};
    static QTemporaryDir settingsDir;
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        a->setOrganizationName(QStringLiteral("EventosTestes"));
        a->setApplicationName(QStringLiteral("filtro"));
        // Saved option lists go to a folder of this run, never the user's own.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        return a;
    }();
    return *instance;
}

// The type tables of the lookup database, as the test wants them. A table
// left out (nullopt-like: exists == false) makes its query fail.
struct TypeTable {
    bool exists = true;
    QList<std::pair<QString, QString>> rows;
};

class LookupDb {
  public:
    LookupDb(const TypeTable& eventos, const TypeTable& servicos) {
        app();
        path_ = dir_.filePath(QStringLiteral("lookup.sqlite"));
        exec({});
        if (eventos.exists) {
            exec({QStringLiteral("CREATE TABLE TIPOEVENTO (CDTIPOEVENTO VARCHAR(3) PRIMARY KEY, "
                                 "NMTIPOEVENTO VARCHAR(30))")});
            for (const auto& [code, name] : eventos.rows)
                addEvento(code, name);
        }
        if (servicos.exists) {
            exec({QStringLiteral("CREATE TABLE TIPOSERVEVEN (CDTPSERVEVEN VARCHAR(3) PRIMARY KEY, "
                                 "NMTPSERVEVEN VARCHAR(30))")});
            for (const auto& [code, name] : servicos.rows)
                addServico(code, name);
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QString::fromLatin1(client::kLookupConnection));
        db.setDatabaseName(path_);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    // The usual office: two event types, two service types.
    LookupDb()
        : LookupDb(TypeTable{true, {{"001", "Casamento"}, {"002", "Aniversário"}}},
                   TypeTable{true, {{"001", "Buffet completo"}, {"007", "Coquetel"}}}) {}
    ~LookupDb() {
        { QSqlDatabase::database(QString::fromLatin1(client::kLookupConnection)).close(); }
        QSqlDatabase::removeDatabase(QString::fromLatin1(client::kLookupConnection));
    }

    // Another user's registration, written through a connection of its own.
    void addEvento(const QString& code, const QString& name) {
        exec({QStringLiteral("INSERT INTO TIPOEVENTO VALUES (?, ?)")}, {code, name});
    }
    void addServico(const QString& code, const QString& name) {
        exec({QStringLiteral("INSERT INTO TIPOSERVEVEN VALUES (?, ?)")}, {code, name});
    }

  private:
    void exec(const QStringList& statements, const QVariantList& values = {}) {
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
            db.setDatabaseName(path_);
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            for (const QString& s : statements) {
                QSqlQuery q(db);
                EXPECT_TRUE(q.prepare(s)) << s.toStdString();
                for (const QVariant& v : values)
                    q.addBindValue(v);
                EXPECT_TRUE(q.exec()) << s.toStdString() << q.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    }

    QTemporaryDir dir_;
    QString path_;
};

using eventos::testing::whenModal;

} // namespace eventos::filter::testing
