// The lookup connection dtmDBGeral reads the server's database and can never
// write to it: on an SQLite file and on a real PostgreSQL cluster.
#include "pgcluster.h"

#include "platform/client/lookupquery.h"
#include "platform/host/lookupdb.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using eventos::dataset::DatabaseUrl;
using eventos::host::openLookupConnection;

namespace {

// Gives -1 when the statement fails or returns no row, so a failed count never matches the 2 or 3
// rows the tests expect. The table name is joined into the text because SQL cannot bind an
// identifier as a parameter, so pass only fixed names.
int countRows(QSqlDatabase db, const QString& table) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// The writes a lookup must refuse, each on the table the fixture made.
const char* const kWrites[] = {
    "INSERT INTO TIPOEVENTO (CDTIPOEVENTO, NMTIPOEVENTO) VALUES ('009', 'Bodas')",
    "UPDATE TIPOEVENTO SET NMTIPOEVENTO = 'x'",
    "DELETE FROM TIPOEVENTO",
    "CREATE TABLE INVASOR (X INTEGER)",
};

// Each test gets a fresh file with two rows. The writable connection "setup" stays open for the
// whole test and plays the server: it makes the data and later counts it independently of the
// lookup connection under test.
class SqliteLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("eventos.db"));
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral(
            "CREATE TABLE TIPOEVENTO (CDTIPOEVENTO VARCHAR(3), NMTIPOEVENTO VARCHAR(30))")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO TIPOEVENTO VALUES ('001', 'Casamento'), "
                                          "('002', 'Aniversário')")));
    }
    // The lookup is closed first, and the missing-file test arrives here with none open, so
    // closing has to accept that. The temporary handle from database() dies at the end of its
    // statement; removeDatabase() needs that, since Qt warns when a handle to the connection is
    // still alive.
    void TearDown() override {
        eventos::host::closeLookupConnection();
        QSqlDatabase::database(QStringLiteral("setup")).close();
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    }
    DatabaseUrl url() const {
        DatabaseUrl u;
        u.kind = DatabaseUrl::Kind::Sqlite;
        u.path = path;
        return u;
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(SqliteLookup, ReadsUnderTheSharedConnectionName) {
    QSqlDatabase db = openLookupConnection(url());
    EXPECT_EQ(QStringLiteral("dtmDBGeral"), db.connectionName());
    // The query below is given no connection, so the name the client looks up and the name the
    // host registers must be the same; without that the rest of the test has no meaning.
    ASSERT_TRUE(QSqlDatabase::contains(QString::fromLatin1(eventos::client::kLookupConnection)));
    // The screens' own query object finds its rows through it.
    eventos::client::TADOIBQuery qry(
        QStringLiteral("qryVd_TipoEvento"),
        {QStringLiteral("SELECT "), QStringLiteral("   CDTIPOEVENTO,"),
         QStringLiteral("   NMTIPOEVENTO"), QStringLiteral("FROM "),
         QStringLiteral("   TIPOEVENTO"), QStringLiteral("WHERE"),
         QStringLiteral("   CDTIPOEVENTO = :P_CDTIPOEVENTO")},
        {{QStringLiteral("CDTIPOEVENTO"), 3, QStringLiteral("Código")},
         {QStringLiteral("NMTIPOEVENTO"), 30, QStringLiteral("Nome")}});
    // The parameter is named without the colon it has in the SQL. '002' selects the second row,
    // whose accented name also checks that text comes through undamaged.
    qry.ParamByName(QStringLiteral("P_CDTIPOEVENTO")).setAsString(QStringLiteral("002"));
    qry.Open();
    ASSERT_FALSE(qry.IsEmpty());
    EXPECT_EQ(QStringLiteral("Aniversário"),
              qry.FieldByName(QStringLiteral("NMTIPOEVENTO")).asString());
}

TEST_F(SqliteLookup, RefusesEveryWrite) {
    QSqlDatabase db = openLookupConnection(url());
    for (const char* sql : kWrites) {
        // A new query for each statement, so that lastError() belongs to this write alone.
        QSqlQuery q(db);
        EXPECT_FALSE(q.exec(QString::fromLatin1(sql))) << sql;
        // The text is checked because exec() also fails on a missing table or a syntax error;
        // "readonly" shows that the write itself was refused.
        EXPECT_TRUE(q.lastError().text().contains(QStringLiteral("readonly"), Qt::CaseInsensitive))
            << sql << ": " << q.lastError().text().toStdString();
    }
    // Counted through the writable connection. A successful INSERT would give 3 and a DELETE 0;
    // the UPDATE and the CREATE TABLE do not change the count, so for them the checks in the loop
    // are the proof.
    EXPECT_EQ(2, countRows(QSqlDatabase::database(QStringLiteral("setup")),
                           QStringLiteral("TIPOEVENTO")));
}

// The server keeps its SQLite file open in WAL mode and writes while the host
// reads: the lookup sees what the server committed, and still cannot write.
TEST_F(SqliteLookup, FollowsTheServersCommitsInWalMode) {
    QSqlDatabase writer = QSqlDatabase::database(QStringLiteral("setup"));
    QSqlQuery w(writer);
    ASSERT_TRUE(w.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
    w.finish();
    QSqlDatabase db = openLookupConnection(url());
    // Read once before the insert, so that the lookup has already seen the old state. In WAL mode
    // a reader keeps its snapshot while its read lasts; countRows() drops its query on return, so
    // the next count starts a new read and finds 3.
    EXPECT_EQ(2, countRows(db, QStringLiteral("TIPOEVENTO")));
    ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO TIPOEVENTO VALUES ('003', 'Formatura')")));
    EXPECT_EQ(3, countRows(db, QStringLiteral("TIPOEVENTO")));
    QSqlQuery q(db);
    EXPECT_FALSE(q.exec(QString::fromLatin1(kWrites[0])));
    EXPECT_EQ(3, countRows(writer, QStringLiteral("TIPOEVENTO")));
}

// SQLite by default creates a file that is missing when it is opened. The lookup must report the
// path instead and leave nothing on disk.
TEST_F(SqliteLookup, MissingFileIsReportedAndNotCreated) {
    DatabaseUrl u = url();
    u.path = dir.filePath(QStringLiteral("nao-existe.db"));
    try {
        openLookupConnection(u);
        FAIL() << "opened a missing database";
    } catch (const std::runtime_error& e) {
        // The message holds accented letters, so what() is decoded as UTF-8 before the comparison.
        EXPECT_EQ(QStringLiteral("Banco de dados não encontrado: %1.").arg(u.path),
                  QString::fromUtf8(e.what()));
    }
    EXPECT_FALSE(QFile::exists(u.path));
    // A failed open must also take its name out of Qt's connection list, or code asking contains()
    // would believe a lookup is there.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("dtmDBGeral")));
}

// One cluster serves the whole suite because initdb and the server start are slow. Sharing works
// as the tests change no rows: the writes they try are expected to be refused.
class PostgresLookup : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        cluster = new eventos::testing::PgCluster;
        if (!cluster->error().isEmpty())
            return;
        // A database cannot be created inside a transaction block, and the table has to be made
        // while connected to the new database, hence two calls. Their results are not tested here:
        // a failed psql leaves its text in error(), which SetUp() asserts to be empty before each
        // test.
        cluster->psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE eventos"));
        cluster->psql(QStringLiteral("eventos"),
                      QStringLiteral("CREATE TABLE TIPOEVENTO (CDTIPOEVENTO VARCHAR(3), "
                                     "NMTIPOEVENTO VARCHAR(30)); INSERT INTO TIPOEVENTO VALUES "
                                     "('001', 'Casamento'), ('002', 'Aniversário')"));
    }
    static void TearDownTestSuite() {
        delete cluster;
        cluster = nullptr;
    }
    void SetUp() override { ASSERT_EQ(QString(), cluster->error()); }
    void TearDown() override { eventos::host::closeLookupConnection(); }

    // Goes over TCP to the loopback address, where the cluster demands the password; its Unix
    // socket would let anyone in and the wrong-password test could not fail as it must.
    static DatabaseUrl url(const QString& password) {
        DatabaseUrl u;
        u.kind = DatabaseUrl::Kind::Postgres;
        u.host = QStringLiteral("127.0.0.1");
        u.port = cluster->port();
        u.user = QString::fromLatin1(eventos::testing::PgCluster::kUser);
        u.database = QStringLiteral("eventos");
        u.password = password;
        return u;
    }
    static eventos::testing::PgCluster* cluster;
};
eventos::testing::PgCluster* PostgresLookup::cluster = nullptr;

TEST_F(PostgresLookup, ReadsAndRefusesEveryWrite) {
    QSqlDatabase db =
        openLookupConnection(url(QString::fromLatin1(eventos::testing::PgCluster::kPassword)));
    EXPECT_EQ(QStringLiteral("dtmDBGeral"), db.connectionName());
    QSqlQuery sel(db);
    ASSERT_TRUE(
        sel.exec(QStringLiteral("SELECT NMTIPOEVENTO FROM TIPOEVENTO WHERE CDTIPOEVENTO = '001'")));
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(QStringLiteral("Casamento"), sel.value(0).toString());

    for (const char* sql : kWrites) {
        QSqlQuery q(db);
        EXPECT_FALSE(q.exec(QString::fromLatin1(sql))) << sql;
        // The user is the cluster's superuser, so the refusal cannot come from missing privileges.
        // The English text can be relied on because the cluster starts with lc_messages=C.
        EXPECT_TRUE(q.lastError().text().contains(QStringLiteral("read-only")))
            << sql << ": " << q.lastError().text().toStdString();
    }
    // Also inside an explicit transaction.
    ASSERT_TRUE(db.transaction());
    QSqlQuery q(db);
    EXPECT_FALSE(q.exec(QString::fromLatin1(kWrites[0])));
    // After the error PostgreSQL rejects further commands in this transaction until it is ended.
    db.rollback();

    QString out;
    // Counted through psql and not through the lookup, so the answer does not depend on the
    // connection under test. psql prints the bare number and a line end, which trimmed() removes.
    ASSERT_TRUE(cluster->psql(QStringLiteral("eventos"),
                              QStringLiteral("SELECT COUNT(*) FROM TIPOEVENTO"), &out));
    EXPECT_EQ(QStringLiteral("2"), out.trimmed());
}

TEST_F(PostgresLookup, WrongPasswordIsReportedWithoutIt) {
    try {
        openLookupConnection(url(QStringLiteral("senha-errada-123")));
        FAIL() << "connected with a wrong password";
    } catch (const std::runtime_error& e) {
        const QString text = QString::fromUtf8(e.what());
        // The comparison stops at the colon before the port, which differs from run to run.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Não foi possível conectar ao banco de dados "
                                                   "postgresql://eventos@127.0.0.1:")))
            << e.what();
        EXPECT_FALSE(text.contains(QStringLiteral("senha-errada-123")));
    }
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("dtmDBGeral")));
}

} // namespace
