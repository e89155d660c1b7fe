/*
 * Runs TADOIBQuery against a temporary SQLite file opened under the name kLookupConnection. SetUp
 * opens that connection and fills three small tables before each test. A query receives just its
 * name, its SQL lines and sometimes a field list, so the shared connection name is what ties it to
 * the data. The usual path is to set the parameters, call Open and read the row through
 * FieldByName or dataSet(); a new parameter value needs a Close before the next Open. TearDown
 * drops the connection, and the next test begins with a file of its own.
 */
#include "platform/client/abort.h"
#include "platform/client/lookupquery.h"
#include "platform/client/scripted_ui.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace eventos::client;

namespace {

// The lines are pieces of one statement. NMTIPOEVENTO ends one line and FROM starts the next with
// no blank between them, so the pieces form valid SQL only when something separates them on
// joining.
const QStringList kVdTipoEvento = {
    QStringLiteral("SELECT "),
    QStringLiteral("   CDTIPOEVENTO,"),
    QStringLiteral("   NMTIPOEVENTO"),
    QStringLiteral("FROM "),
    QStringLiteral("   TIPOEVENTO"),
    QStringLiteral("WHERE"),
    QStringLiteral("   CDTIPOEVENTO = :P_CDTIPOEVENTO"),
};
// Each entry gives column name, size and label. The sizes 3 and 30 repeat the VARCHAR widths
// created in SetUp; change both together.
const QList<LookupField> kTipoEventoFields = {
    {QStringLiteral("CDTIPOEVENTO"), 3, QStringLiteral("Código")},
    {QStringLiteral("NMTIPOEVENTO"), 30, QStringLiteral("Nome")},
};

// The host's lookup connection, played by a real SQLite file.
class LookupQueryTest : public testing::Test {
  protected:
    // Qt's SQL drivers need an application object, so one is created before the first test unless
    // the process already has it.
    static void SetUpTestSuite() {
        // QCoreApplication keeps references to argc and argv after its constructor returns, so
        // these variables are static and outlive the function.
        static int argc = 1;
        static char name[] = "client_lookupquery_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app_ = new QCoreApplication(argc, argv);
    }

    // A failed ASSERT here makes googletest skip the test body, so no test runs on a half-filled
    // database.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        {
            // The inner block ends the life of db and q once the tables are filled. Qt expects no
            // handle or query to be left when removeDatabase is called for the connection.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kLookupConnection);
            db.setDatabaseName(dir_.filePath(QStringLiteral("lookup.db")));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // Several tests rely on these exact rows. TIPOEVENTO must hold three, the number the
            // count checks expect. A doubled quote in SQL stands for one, so the third key is
            // stored as X'1. In SUBGRUPPROD the pairs (1, 2) and (2, 1) both exist with different
            // names, which exposes parameters bound in the wrong order.
            for (const char* sql : {
                     "CREATE TABLE TIPOEVENTO (CDTIPOEVENTO VARCHAR(3) PRIMARY KEY, "
                     "NMTIPOEVENTO VARCHAR(30))",
                     "INSERT INTO TIPOEVENTO VALUES ('001', 'Casamento')",
                     "INSERT INTO TIPOEVENTO VALUES ('002', 'Aniversário')",
                     "INSERT INTO TIPOEVENTO VALUES ('X''1', 'Festa; DROP TABLE TIPOEVENTO')",
                     "CREATE TABLE SUBGRUPPROD (CDGRUPPROD VARCHAR(10), CDSUBGRPROD VARCHAR(10), "
                     "NMSUBGRPROD VARCHAR(40))",
                     "INSERT INTO SUBGRUPPROD VALUES ('0000000001', '0000000001', 'Bebidas')",
                     "INSERT INTO SUBGRUPPROD VALUES ('0000000001', '0000000002', 'Doces')",
                     "INSERT INTO SUBGRUPPROD VALUES ('0000000002', '0000000001', 'Louças')",
                     "CREATE TABLE GRUPTOTAPROD (CDGRTOTAPROD VARCHAR(10), NMGRTOTAPROD "
                     "VARCHAR(50))",
                     "INSERT INTO GRUPTOTAPROD VALUES ('001', 'Um nome de grupo de totalização "
                     "bem mais longo que vinte')",
                 })
                ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << sql;
        }
    }

    // Also runs after the test that has already removed the connection: database() then yields an
    // invalid handle, on which close() does nothing, and removeDatabase ignores an unknown name.
    void TearDown() override {
        // Passing false keeps Qt from reopening the connection just to close it. The handle is a
        // temporary that is gone before the next line removes the connection.
        QSqlDatabase::database(kLookupConnection, false).close();
        QSqlDatabase::removeDatabase(kLookupConnection);
    }

    // Returns -1 when the query fails, so a dropped table cannot be mistaken for an empty one. The
    // table name is pasted into the text because SQL can bind values but not identifiers; pass
    // constant names.
    int count(const char* table) {
        QSqlQuery q(QSqlDatabase::database(kLookupConnection));
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromUtf8(table))) ||
            !q.next())
            return -1;
        // The COUNT(*) row became current through the next() call above; before it a QSqlQuery
        // stands in front of the first row.
        return q.value(0).toInt();
    }

    static inline QCoreApplication* app_ = nullptr;
    // Its destructor deletes the directory with the database file. Members die after TearDown, so
    // the connection is closed by then.
    QTemporaryDir dir_;
};

} // namespace

TEST_F(LookupQueryTest, ParameterIsBoundAndTheRowFetchedIntoTheSet) {
    TADOIBQuery qry(QStringLiteral("qryVd_TipoEvento"), kVdTipoEvento, kTipoEventoFields);
    // The third code holds a quote and its name a semicolon with a command; both have to come back
    // as plain data. The code "1" finds nothing although "001" exists, since the query does not
    // pad values.
    struct {
        const char* code;
        const char* name; // nullptr: not registered
    } cases[] = {
        {"001", "Casamento"}, {"002", "Aniversário"}, {"X'1", "Festa; DROP TABLE TIPOEVENTO"},
        {"1", nullptr}, // padding is the caller's (Ajusta)
        {"999", nullptr},     {"", nullptr},
    };
    for (const auto& c : cases) {
        // On the first pass the query has not been opened yet, so Close must accept that. On later
        // passes it is required, because Open on an open query would keep the previous row.
        qry.Close();
        qry.ParamByName(QStringLiteral("P_CDTIPOEVENTO")).setAsString(QString::fromUtf8(c.code));
        qry.Open();
        // A search without a match still leaves the query active; the missing row shows in IsEmpty
        // alone.
        ASSERT_TRUE(qry.Active());
        EXPECT_EQ(c.name == nullptr, qry.IsEmpty()) << c.code;
        if (c.name) {
            EXPECT_EQ(QString::fromUtf8(c.name), qry.FieldByName("NMTIPOEVENTO").asString());
            EXPECT_EQ(QString::fromUtf8(c.code), qry.FieldByName("CDTIPOEVENTO").asString());
            EXPECT_EQ(1, qry.dataSet().recordCount());
        }
    }
}

// Each value is compared as a whole with CDTIPOEVENTO, and no row has such a code, so the result
// is empty. Pasted into the text instead, the first value would turn the condition into one that
// is true for all three rows. The last value looks like the placeholder itself and must not be
// replaced a second time.
TEST_F(LookupQueryTest, HostileParameterValuesChangeNothing) {
    TADOIBQuery qry(QStringLiteral("qryVd_TipoEvento"), kVdTipoEvento, kTipoEventoFields);
    for (const char* value : {
             "' OR '1'='1",
             "001' OR 1=1 --",
             "001'; DROP TABLE TIPOEVENTO; --",
             "\" OR \"\"=\"",
             "001; DELETE FROM TIPOEVENTO",
             ":P_CDTIPOEVENTO",
         }) {
        qry.Close();
        qry.ParamByName(QStringLiteral("P_CDTIPOEVENTO")).setAsString(QString::fromUtf8(value));
        qry.Open();
        EXPECT_TRUE(qry.IsEmpty()) << value;
        // Counted after every value, so a failure names the value that changed the table.
        EXPECT_EQ(3, count("TIPOEVENTO")) << value;
    }
}

// The statement is checked in the constructor, so a refused one never reaches Open. The check has
// to look past comments, compare whole words (SELECTED is not SELECT), and refuse a second
// statement, a WITH that leads to a DELETE, a SELECT INTO and blank text.
TEST_F(LookupQueryTest, AnythingButOneSelectIsRefused) {
    for (const char* sql : {
             "DELETE FROM TIPOEVENTO",
             "UPDATE TIPOEVENTO SET NMTIPOEVENTO = 'x'",
             "INSERT INTO TIPOEVENTO VALUES ('009', 'x')",
             "DROP TABLE TIPOEVENTO",
             "SELECT * FROM TIPOEVENTO; DELETE FROM TIPOEVENTO",
             "-- SELECT\nDELETE FROM TIPOEVENTO",
             "/* SELECT */ DELETE FROM TIPOEVENTO",
             "WITH x AS (SELECT 1) DELETE FROM TIPOEVENTO",
             "SELECT * INTO COPIA FROM TIPOEVENTO",
             "SELECTED FROM TIPOEVENTO",
             "",
             "   ",
         }) {
        EXPECT_THROW(TADOIBQuery(QStringLiteral("qryX"), {QString::fromUtf8(sql)}),
                     ProgrammingError)
            << sql;
    }
    // The counterpart of the list above: a semicolon or the word DELETE inside a string literal is
    // data, and a closing semicolon may be followed by a comment but not by another statement.
    for (const char* sql : {
             "SELECT * FROM TIPOEVENTO",
             "  select CDTIPOEVENTO from TIPOEVENTO",
             "/* lista */ SELECT 1",
             "SELECT ';' AS A, 'DELETE' AS B",
             "SELECT 1;",
             "SELECT 1; -- fim",
         }) {
        EXPECT_NO_THROW(TADOIBQuery(QStringLiteral("qryX"), {QString::fromUtf8(sql)})) << sql;
    }
    // No query was opened in this test, so the three rows also show that constructing one does not
    // run its text.
    EXPECT_EQ(3, count("TIPOEVENTO"));
}

// Names are expected in upper case and once each, so :p_sim is reported as P_SIM and the doubled
// :P_A as a single entry. A colon inside a string literal, in a comment or in a :: cast does not
// start a parameter. The comment in the last case ends at the line break, so the parameters after
// it count.
TEST_F(LookupQueryTest, ParametersAreFoundInTheStatement) {
    struct {
        const char* sql;
        QStringList params;
    } cases[] = {
        {"SELECT CDGRUPPROD, CDSUBGRPROD, NMSUBGRPROD\nFROM SUBGRUPPROD\n"
         "WHERE CDGRUPPROD  = :P_CDGRUPPROD\n  AND CDSUBGRPROD = :P_CDSUBGRPROD",
         {"P_CDGRUPPROD", "P_CDSUBGRPROD"}},
        {"SELECT * FROM TIPOEVENTO", {}},
        {"SELECT ':P_NAO' AS A FROM TIPOEVENTO WHERE CDTIPOEVENTO = :p_sim", {"P_SIM"}},
        {"SELECT CDTIPOEVENTO::text FROM TIPOEVENTO", {}},
        {"SELECT 1 -- :P_COMENTARIO\nWHERE 1 = :P_A OR 2 = :P_A", {"P_A"}},
    };
    for (const auto& c : cases) {
        TADOIBQuery qry(QStringLiteral("qryX"), {QString::fromUtf8(c.sql)});
        QStringList expected = c.params;
        // Both lists are sorted because the order of paramNames() is not what this test checks.
        expected.sort();
        QStringList actual = qry.paramNames();
        actual.sort();
        EXPECT_EQ(expected, actual) << c.sql;
    }
}

// p_Codigo and P_CODIGO are one parameter, set once through either spelling. The value 001 matches
// the first row by code and Aniversário matches the second by name, which makes two rows; ORDER BY
// fixes the order in which they are read.
TEST_F(LookupQueryTest, ParameterNamedInAnyCaseAndUsedTwiceIsBoundEverywhere) {
    TADOIBQuery qry(QStringLiteral("qryX"),
                    {QStringLiteral("SELECT CDTIPOEVENTO, NMTIPOEVENTO FROM TIPOEVENTO"),
                     QStringLiteral("WHERE CDTIPOEVENTO = :p_Codigo OR NMTIPOEVENTO = :P_CODIGO"),
                     QStringLiteral("   OR NMTIPOEVENTO = :P_NOME"),
                     QStringLiteral("ORDER BY CDTIPOEVENTO")});
    qry.ParamByName(QStringLiteral("P_CODIGO")).setAsString(QStringLiteral("001"));
    qry.ParamByName(QStringLiteral("p_nome")).setAsString(QStringLiteral("Aniversário"));
    qry.Open();
    ASSERT_EQ(2, qry.dataSet().recordCount());
    qry.dataSet().first();
    EXPECT_EQ(QStringLiteral("001"), qry.FieldByName("CDTIPOEVENTO").asString());
    qry.dataSet().next();
    EXPECT_EQ(QStringLiteral("002"), qry.FieldByName("CDTIPOEVENTO").asString());
}

TEST_F(LookupQueryTest, UnknownParameterIsAProgrammingErrorNamingIt) {
    TADOIBQuery qry(QStringLiteral("qryVd_TipoEvento"), kVdTipoEvento, kTipoEventoFields);
    // The lower-case name of an existing parameter is accepted, so the failure below comes from
    // the name being unknown and not from its case.
    EXPECT_NO_THROW(qry.ParamByName(QStringLiteral("p_cdtipoevento")));
    try {
        qry.ParamByName(QStringLiteral("P_CDTPSERVEVEN"));
        // Reached only when no exception was thrown; without it the test would pass silently in
        // that case.
        FAIL() << "no error for an unknown parameter";
    } catch (const ProgrammingError& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.contains(QStringLiteral("P_CDTPSERVEVEN"))) << e.what();
        EXPECT_TRUE(text.contains(QStringLiteral("qryVd_TipoEvento"))) << e.what();
    }
}

TEST_F(LookupQueryTest, TwoParametersSelectTheirRowAndFieldsFollowTheDefinition) {
    TADOIBQuery qry(QStringLiteral("qryVdSubGrupo"),
                    {QStringLiteral("SELECT CDGRUPPROD, CDSUBGRPROD, NMSUBGRPROD"),
                     QStringLiteral("FROM SUBGRUPPROD"),
                     QStringLiteral("WHERE CDGRUPPROD  = :P_CDGRUPPROD"),
                     QStringLiteral("  AND CDSUBGRPROD = :P_CDSUBGRPROD")},
                    {{QStringLiteral("CDSUBGRPROD"), 10, QStringLiteral("Código"), false, 12},
                     {QStringLiteral("NMSUBGRPROD"), 40, QStringLiteral("Nome")},
                     {QStringLiteral("CDGRUPPROD"), 10, QString(), true}});
    // Group 1 with subgroup 2 is Doces. With the two values swapped the query would find Louças,
    // so the name checked below also proves which value went to which parameter.
    qry.ParamByName(QStringLiteral("P_CDGRUPPROD")).setAsString(QStringLiteral("0000000001"));
    qry.ParamByName(QStringLiteral("P_CDSUBGRPROD")).setAsString(QStringLiteral("0000000002"));
    qry.Open();
    ASSERT_FALSE(qry.IsEmpty());
    EXPECT_EQ(QStringLiteral("Doces"), qry.FieldByName("NMSUBGRPROD").asString());

    // The definitions follow the field list and not the SELECT: CDGRUPPROD is selected first but
    // listed last, so it appears as defs[2]. Display width is separate from size, here 12 against
    // 10.
    const auto& defs = qry.dataSet().fieldDefs();
    ASSERT_EQ(3, defs.size());
    EXPECT_EQ(QStringLiteral("CDSUBGRPROD"), defs[0].name);
    EXPECT_EQ(10, defs[0].size);
    EXPECT_EQ(12, defs[0].displayWidth);
    EXPECT_EQ(QStringLiteral("Código"), defs[0].label);
    EXPECT_EQ(40, defs[1].size);
    EXPECT_TRUE(defs[2].hidden);
    EXPECT_EQ(eventos::dataset::FieldType::String, defs[2].type);
}

TEST_F(LookupQueryTest, OpenCloseAndReopenWithANewValue) {
    TADOIBQuery qry(QStringLiteral("qryVd_TipoEvento"), kVdTipoEvento, kTipoEventoFields);
    // A query that was never opened reports itself as empty instead of failing.
    EXPECT_FALSE(qry.Active());
    EXPECT_TRUE(qry.IsEmpty());
    qry.ParamByName(QStringLiteral("P_CDTIPOEVENTO")).setAsString(QStringLiteral("001"));
    qry.Open();
    EXPECT_EQ(QStringLiteral("Casamento"), qry.FieldByName("NMTIPOEVENTO").asString());
    // Open on an open query keeps what it read, as a validation closes first.
    qry.ParamByName(QStringLiteral("P_CDTIPOEVENTO")).setAsString(QStringLiteral("002"));
    qry.Open();
    EXPECT_EQ(QStringLiteral("Casamento"), qry.FieldByName("NMTIPOEVENTO").asString());
    qry.Close();
    EXPECT_FALSE(qry.Active());
    EXPECT_TRUE(qry.IsEmpty());
    // No parameter is set again here. The value 002, given while the query was still open,
    // outlives Close and is used now.
    qry.Open();
    EXPECT_EQ(QStringLiteral("Aniversário"), qry.FieldByName("NMTIPOEVENTO").asString());
}

// Without a field list, names and order come from the result columns.
TEST_F(LookupQueryTest, WithoutAFieldListTheColumnsMakeTheFields) {
    TADOIBQuery qry(QStringLiteral("qryVdGrTotaProd"),
                    {QStringLiteral("SELECT  CDGRTOTAPROD, NMGRTOTAPROD"),
                     QStringLiteral("FROM   GRUPTOTAPROD"),
                     QStringLiteral("WHERE  CDGRTOTAPROD = :P_CDGRTOTAPROD")});
    qry.ParamByName(QStringLiteral("P_CDGRTOTAPROD")).setAsString(QStringLiteral("001"));
    qry.Open();
    ASSERT_FALSE(qry.IsEmpty());
    ASSERT_EQ(2, qry.dataSet().fieldCount());
    EXPECT_EQ(QStringLiteral("CDGRTOTAPROD"), qry.dataSet().fieldDefs()[0].name);
    // Nothing says how wide the column is, so the value is kept whole.
    EXPECT_EQ(QStringLiteral("Um nome de grupo de totalização bem mais longo que vinte"),
              qry.FieldByName("NMGRTOTAPROD").asString());
    qry.Close();
    // Code 002 exists in TIPOEVENTO but not in GRUPTOTAPROD, so this reopening must replace the
    // earlier row with an empty result.
    qry.ParamByName(QStringLiteral("P_CDGRTOTAPROD")).setAsString(QStringLiteral("002"));
    qry.Open();
    EXPECT_TRUE(qry.IsEmpty());
}

TEST_F(LookupQueryTest, DatabaseErrorsAreRuntimeErrorsInPortuguese) {
    // The constructor accepts this statement because its form is valid; the missing table is
    // noticed when Open sends it to the database.
    TADOIBQuery noTable(QStringLiteral("qryTurno"),
                        {QStringLiteral("SELECT NRTURNO, DSTURNO FROM TURNO")});
    try {
        noTable.Open();
        FAIL() << "no error for a missing table";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            QStringLiteral("Erro ao consultar o banco de dados (qryTurno)")))
            << e.what();
    }
    // A failed Open must leave the query closed, or a later Open would be taken for one on an open
    // query and do nothing.
    EXPECT_FALSE(noTable.Active());

    // The field list asks for NMTIPOEVENTO, which the SELECT does not return. Open reports this as
    // an error and does not deliver a field without data.
    TADOIBQuery missingField(QStringLiteral("qryTpEvento"),
                             {QStringLiteral("SELECT CDTIPOEVENTO FROM TIPOEVENTO")},
                             kTipoEventoFields);
    EXPECT_THROW(missingField.Open(), std::runtime_error);

    // From here on the fixture has no database, so count() or a successful Open can no longer be
    // used in this test.
    QSqlDatabase::database(kLookupConnection, false).close();
    QSqlDatabase::removeDatabase(kLookupConnection);
    TADOIBQuery noConnection(QStringLiteral("qryTpEvento"),
                             {QStringLiteral("SELECT * FROM TIPOEVENTO")});
    try {
        noConnection.Open();
        FAIL() << "no error without the lookup connection";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("não está disponível")))
            << e.what();
    }
    // The guard shows such an error as an ordinary error box.
    ScriptedUi ui;
    // The expectation must be set before guard runs. guard turns the exception into the error box
    // and returns false, so nothing is thrown out of this test.
    ui.expectError(TextMatch::containing(QStringLiteral("banco de dados de consultas")));
    EXPECT_FALSE(guard([&] { noConnection.Open(); }));
}

TEST_F(LookupQueryTest, PickDialogOpensAClosedLookupQuery) {
    TADOIBQuery qry(QStringLiteral("qryTpEvento"),
                    {QStringLiteral("SELECT CDTIPOEVENTO, NMTIPOEVENTO "),
                     QStringLiteral("   FROM  TIPOEVENTO "),
                     QStringLiteral(" ORDER BY CDTIPOEVENTO")},
                    kTipoEventoFields);
    // of() leads from a data set back to the query that owns it, the link needed when just a
    // DataSource is at hand.
    EXPECT_EQ(&qry, TADOIBQuery::of(&qry.dataSet()));
    eventos::dataset::DataSource source(&qry.dataSet());
    ScriptedUi ui;
    // Rows are picked by an index that starts at 0. The statement sorts them as 001, 002, X'1, so
    // index 1 is 002.
    ui.expectPick(1, "Tipo de Evento");
    EXPECT_TRUE(ui.pesquisar(&source,
                             QStringLiteral("Tipo de Evento|Não há Tipo de Evento "
                                            "cadastrado."),
                             false, true));
    // The test itself never calls Open, so the active state can only come from the pick dialog.
    EXPECT_TRUE(qry.Active());
    EXPECT_EQ(QStringLiteral("002"), qry.FieldByName("CDTIPOEVENTO").asString());
    ui.verify();
}
