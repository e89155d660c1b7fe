#include "server/storage/schema.h"

#include <QStringList>

namespace eventos::server {

namespace {

// Column types differ between the two engines; the statements use these
// placeholders: {REAL} double, {TS} date and time, {DATE} date, {BLOB} bytes.
// Dates on SQLite are ISO texts, which sort and compare as dates.
QString dialect(QString sql, Backend backend) {
    const bool pg = backend == Backend::Postgres;
    sql.replace(QLatin1String("{REAL}"),
                pg ? QLatin1String("DOUBLE PRECISION") : QLatin1String("REAL"));
    sql.replace(QLatin1String("{TS}"), pg ? QLatin1String("TIMESTAMP(0)") : QLatin1String("TEXT"));
    sql.replace(QLatin1String("{DATE}"), pg ? QLatin1String("DATE") : QLatin1String("TEXT"));
    sql.replace(QLatin1String("{BLOB}"), pg ? QLatin1String("BYTEA") : QLatin1String("BLOB"));
    return sql;
}

// Table and column names are unquoted on purpose: the client's lookup queries
// name them in upper case, which PostgreSQL folds exactly as it folds these.
const QStringList migration1 = {
    // Lookup tables read directly by the screen and the filter dialog.
    "CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) NOT NULL PRIMARY KEY, NMFILIAL VARCHAR(50) NOT NULL)",
    "CREATE TABLE TIPOEVENTO (CDTIPOEVENTO VARCHAR(3) NOT NULL PRIMARY KEY, "
    "NMTIPOEVENTO VARCHAR(40) NOT NULL)",
    "CREATE TABLE TIPOSERVEVEN (CDTPSERVEVEN VARCHAR(3) NOT NULL PRIMARY KEY, "
    "NMTPSERVEVEN VARCHAR(45) NOT NULL)",
    "CREATE TABLE PRECOBASE (CDPRECOBASE VARCHAR(2) NOT NULL PRIMARY KEY, "
    "DSPRECOBASE VARCHAR(30) NOT NULL)",
    "CREATE TABLE GRUPTOTAPROD (CDGRTOTAPROD VARCHAR(10) NOT NULL PRIMARY KEY, "
    "NMGRTOTAPROD VARCHAR(50) NOT NULL)",
    "CREATE TABLE TURNO (NRTURNO VARCHAR(2) NOT NULL PRIMARY KEY, DSTURNO VARCHAR(20) NOT NULL)",
    "CREATE TABLE SUBGRUPPROD (CDGRUPPROD VARCHAR(10) NOT NULL, CDSUBGRPROD VARCHAR(10) NOT NULL, "
    "NMSUBGRPROD VARCHAR(40) NOT NULL, PRIMARY KEY (CDGRUPPROD, CDSUBGRPROD))",

    // Reference data reached only through the server.
    "CREATE TABLE TIPORECEORCEVE (CDTPRECEOREV VARCHAR(2) NOT NULL PRIMARY KEY, "
    "NMTPRECEOREV VARCHAR(50) NOT NULL)",
    "CREATE TABLE TIPOCUSTO (CDTIPOCUSTO VARCHAR(2) NOT NULL PRIMARY KEY, "
    "NMTIPOCUSTO VARCHAR(40) NOT NULL)",
    // A hall; its price is the price of the hall product (PRODUTO.CDSALAOEVEN).
    "CREATE TABLE SALAOEVEN (CDSALAOEVEN VARCHAR(3) NOT NULL PRIMARY KEY, "
    "NMSALAOEVEN VARCHAR(50) NOT NULL, QTCAPACSALAO {REAL})",
    // IDTIPOPRODOREV: "P" product, "S" service, "M" labour, "H" hall.
    // CDGRUPPROD/CDSUBGRPROD: the report group (SUBGRUPPROD) of the product.
    // HRLIMPRODORE: lead time "HH:MM" before the event.
    "CREATE TABLE PRODUTO (CDPRODUTO VARCHAR(10) NOT NULL PRIMARY KEY, "
    "CDARVPROD VARCHAR(20) NOT NULL UNIQUE, NMPRODUTO VARCHAR(50) NOT NULL, "
    "SGUNIDADE VARCHAR(10), CDPRODESTO VARCHAR(10), CDNVPRODUTO VARCHAR(1), "
    "IDTIPOPRODOREV VARCHAR(1) NOT NULL DEFAULT 'P', VRPEDESCPRODORC {REAL}, "
    "CDGRTOTAPROD VARCHAR(3), CDGRUPPROD VARCHAR(10), CDSUBGRPROD VARCHAR(10), "
    "CDSALAOEVEN VARCHAR(3), HRLIMPRODORE VARCHAR(5))",
    // A price of a product under a price base, valid from DTINIVIGPRECO to
    // DTFIMVIGPRECO (open when null) for QTCONVINIPRECO to QTCONVFIMPRECO
    // guests (open when null). VRPAGOMAOOBRA: what labour is paid.
    "CREATE TABLE ITEMPRECOBASE (CDPRECOBASE VARCHAR(2) NOT NULL, CDPRODUTO VARCHAR(10) NOT NULL, "
    "DTINIVIGPRECO {DATE} NOT NULL, DTFIMVIGPRECO {DATE}, QTCONVINIPRECO {REAL} NOT NULL DEFAULT "
    "0, "
    "QTCONVFIMPRECO {REAL}, VRITEPREBASE {REAL} NOT NULL, VRPAGOMAOOBRA {REAL}, "
    "PRIMARY KEY (CDPRECOBASE, CDPRODUTO, DTINIVIGPRECO, QTCONVINIPRECO))",
    "CREATE INDEX IXITEMPRECOBASEPROD ON ITEMPRECOBASE (CDPRODUTO)",
    "CREATE TABLE CUSTOPRODUTO (CDFILIAL VARCHAR(4) NOT NULL, CDPRODUTO VARCHAR(10) NOT NULL, "
    "CDTIPOCUSTO VARCHAR(2) NOT NULL, VRCUSTO {REAL} NOT NULL, "
    "PRIMARY KEY (CDFILIAL, CDPRODUTO, CDTIPOCUSTO))",
    // The labour products that can work in a shift.
    "CREATE TABLE MAOOBRATURNO (NRTURNO VARCHAR(2) NOT NULL, CDPRODUTO VARCHAR(10) NOT NULL, "
    "PRIMARY KEY (NRTURNO, CDPRODUTO))",
    // Budget parameters of a branch (one row per branch).
    "CREATE TABLE PARAMORCA (CDFILIAL VARCHAR(4) NOT NULL PRIMARY KEY, QTDIAVALORCA {REAL}, "
    "CDMODPGMOBRA VARCHAR(5), CDPREBAMOBRA VARCHAR(2), DSMODPGTO VARCHAR(100), "
    "CDGRPRODRELORCA VARCHAR(1), CDGRPRODKITORCA VARCHAR(1), CDGROPEPROPRAZO VARCHAR(2), "
    "VRPELIMITEOREV {REAL}, IDORIGPRUNITORE VARCHAR(1), IDTPPRODPEDOREV VARCHAR(1), "
    "CDTIPOCUSTO VARCHAR(2), CDPBASEITEM VARCHAR(2))",
    // Last budget number handed out per branch.
    "CREATE TABLE NUMORCAFILIAL (CDFILIAL VARCHAR(4) NOT NULL PRIMARY KEY, "
    "NRULTORCAEVENTO BIGINT NOT NULL)",

    // Budgets: header and details, all under the key branch + number + sequence.
    "CREATE TABLE ORCAEVENTO (CDFILIAL VARCHAR(4) NOT NULL, NRORCAEVENTO VARCHAR(10) NOT NULL, "
    "NRSEQORCAEVE VARCHAR(2) NOT NULL, CDTIPOEVENTO VARCHAR(3), CDTPSERVEVEN VARCHAR(3), "
    "QTCONVORCEVE {REAL}, CDPRECOBASE VARCHAR(2), CDPREBAMOBRA VARCHAR(2), "
    "CDTPRECEOREV VARCHAR(2), VRSALAORCEVE {REAL}, VRDESCORCEVE {REAL}, IDTPORCAEVEN VARCHAR(1), "
    "CDVENDEDOR VARCHAR(4), CDOPEINCOREV VARCHAR(12), DTINCLORCEVE {TS}, CDALTEORCEVE VARCHAR(30), "
    "IDORCAPADRAO VARCHAR(1), CDOPEJUSTORC VARCHAR(12), QTHREVENTO {REAL}, "
    "DSTITUORCEVE VARCHAR(100), PRIMARY KEY (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE))",
    "CREATE TABLE ITEMORCAEVENTO (CDFILIAL VARCHAR(4) NOT NULL, NRORCAEVENTO VARCHAR(10) NOT NULL, "
    "NRSEQORCAEVE VARCHAR(2) NOT NULL, NRITEMORCEVE VARCHAR(10) NOT NULL, CDPRODUTO VARCHAR(10), "
    "QTITEMORCEVE {REAL}, QTADICORCEVE {REAL}, VRITEMORCEVE {REAL}, VRDESCITOREV {REAL}, "
    "VRACREITOREV {REAL}, CDGRTOTAPROD VARCHAR(3), NROPCAITOREV VARCHAR(2), "
    "IDITOREVPROD VARCHAR(1), CDOPLIBPRORE VARCHAR(12), CDGRUPPRODREL VARCHAR(10), "
    "CDSUBGRPRODREL VARCHAR(10), NRORDRELORCA VARCHAR(2), IDORCAPADRAO VARCHAR(1), "
    "NRORDEMPRODSERV VARCHAR(3), IDTIPOPRODOREV VARCHAR(1), CDFORNECED VARCHAR(21), "
    "DTLIBPRODORE {TS}, VRPGFORNOREV {REAL}, DTPGFORNOREV {TS}, "
    "PRIMARY KEY (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, NRITEMORCEVE))",
    "CREATE TABLE MAOOBRAORCAEVE (CDFILIAL VARCHAR(4) NOT NULL, NRORCAEVENTO VARCHAR(10) NOT NULL, "
    "NRSEQORCAEVE VARCHAR(2) NOT NULL, NRTURNO VARCHAR(2) NOT NULL, CDPRODUTO VARCHAR(10) NOT "
    "NULL, "
    "QTPRODMOBRA {REAL}, CDGRTOTAPROD VARCHAR(4), VRCOBRMOBRA {REAL}, VRPAGOMOBRA {REAL}, "
    "PRIMARY KEY (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, NRTURNO, CDPRODUTO))",
    "CREATE TABLE SALAOORCAEVE (CDFILIAL VARCHAR(4) NOT NULL, NRORCAEVENTO VARCHAR(10) NOT NULL, "
    "NRSEQORCAEVE VARCHAR(2) NOT NULL, CDSALAOEVEN VARCHAR(3) NOT NULL, VRCOBRSALAO {REAL}, "
    "PRIMARY KEY (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, CDSALAOEVEN))",
    "CREATE TABLE OBSORCAEVENTO (CDFILIAL VARCHAR(4) NOT NULL, NRORCAEVENTO VARCHAR(10) NOT NULL, "
    "NRSEQORCAEVE VARCHAR(2) NOT NULL, TXOBSEXTOREV {BLOB}, "
    "PRIMARY KEY (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE))",
};

// Technical sheets: the components a product is made of, per unit of the
// product. The composed cost (GetCompCusto) is built from them.
const QStringList migration2 = {
    "CREATE TABLE COMPPRODUTO (CDPRODUTO VARCHAR(10) NOT NULL, CDPRODCOMP VARCHAR(10) NOT NULL, "
    "QTPRODCOMP {REAL} NOT NULL, PRIMARY KEY (CDPRODUTO, CDPRODCOMP))",
};

// The hall value spread into a budget's unit prices: what was moved, kept
// with the header, and each line's share of it per unit, so that a
// re-pricing spreads the value again instead of losing it.
const QStringList migration3 = {
    "ALTER TABLE ORCAEVENTO ADD COLUMN VRSALDIORCEVE {REAL}",
    "ALTER TABLE ITEMORCAEVENTO ADD COLUMN VRSALAITOREV {REAL}",
};

// The budget's change counter, kept by the server: one more for every call
// that adds, changes or removes a row of the budget (header or detail). The
// list hands it out with the header, so that deleting a header someone else
// changed meanwhile, even only in its lines, is refused.
const QStringList migration4 = {
    "ALTER TABLE ORCAEVENTO ADD COLUMN NRVERSORCEVE INTEGER NOT NULL DEFAULT 0",
};

const QList<QStringList> migrations = {migration1, migration2, migration3, migration4};

bool versionTableExists(Db& db) {
    const QString sql = db.backend() == Backend::Sqlite
                            ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                             "name = 'SCHEMAVERSAO'")
                            : QStringLiteral("SELECT 1 FROM information_schema.tables WHERE "
                                             "table_schema = current_schema() AND "
                                             "table_name = 'schemaversao'");
    QSqlQuery q = db.exec(sql);
    return q.next();
}

int readVersion(Db& db) {
    if (!versionTableExists(db))
        return 0;
    QSqlQuery q = db.exec(QStringLiteral("SELECT MAX(NRVERSAO) FROM SCHEMAVERSAO"));
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace

int latestSchemaVersion() {
    return int(migrations.size());
}

int currentSchemaVersion(Db& db) {
    return readVersion(db);
}

void migrate(Db& db) {
    for (;;) {
        Transaction tx(db, /*write=*/true);
        if (db.backend() == Backend::Postgres) {
            // Serialises concurrent start-ups; released with the transaction.
            db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(3300)"));
        }
        if (!versionTableExists(db))
            db.exec(
                QStringLiteral("CREATE TABLE SCHEMAVERSAO (NRVERSAO INTEGER NOT NULL PRIMARY KEY, "
                               "DTAPLICACAO VARCHAR(19) NOT NULL)"));
        const int version = readVersion(db);
        if (version >= latestSchemaVersion()) {
            tx.commit();
            return;
        }
        for (const QString& statement : migrations.at(version))
            db.exec(dialect(statement, db.backend()));
        db.exec(QStringLiteral("INSERT INTO SCHEMAVERSAO (NRVERSAO, DTAPLICACAO) VALUES (?, ?)"),
                {version + 1, QDateTime::currentDateTime()});
        tx.commit();
    }
}

} // namespace eventos::server
