/*
 * Starts a server process on a fresh database, fills the tables by direct SQL and sends whole
 * budgets through the server's own call. The constructor does the first two steps, and its order
 * matters: the database gives the URL for the start, and the running server gives the port for
 * net_. Budgets stored later refer to the codes that the seed generates. The lookup connection is
 * a separate step: it is registered under a global name, so both connectClient and the destructor
 * clear that name. Failed statements and refused budgets throw.
 */
#include "tests/screen/loading_fixture.h"

#include "contracts/server_interface.h"
#include "platform/client/lookupquery.h"
#include "platform/client/session.h"
#include "platform/dataset/database_url.h"
#include "platform/host/lookupdb.h"
#include "screen/data/budget_sets.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace eventos::testing {

using eventos::dataset::DataSet;

namespace {

// Since this never returns, code after a failed check can rely on the checked value, as
// connectClient does when it dereferences the parsed URL.
[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

void put(DataSet& set, const char* field, const QVariant& value) {
    set.fieldByName(QString::fromLatin1(field)).setValue(value);
}

} // namespace

// Pads to ten digits, so 12 gives "0000000012"; a longer number would pass uncut.
QString LiveServer::productCode(int n) {
    return QString::number(n).rightJustified(10, QLatin1Char('0'));
}
QString LiveServer::productTree(int n) {
    return QStringLiteral("1.01.%1").arg(n, 4, 10, QLatin1Char('0'));
}
// Labour shares PRODUTO with the plain products, starting at 901. Hall products take 801 to 810,
// so a seed of up to 800 products keeps the three ranges apart.
QString LiveServer::labourCode(int n) {
    return QString::number(900 + n).rightJustified(10, QLatin1Char('0'));
}
QString LiveServer::hallCode(int n) {
    return QString::number(n).rightJustified(3, QLatin1Char('0'));
}

// Counts on a seed of at least 4 labour products and 10 halls, because the codes are generated
// here and not looked up.
void LiveServer::priceLabourAndHalls() {
    // The binds are price base, product, price and labour pay, in that order; start date and
    // starting quantity are fixed.
    const QString price = QStringLiteral(
        "INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, DTINIVIGPRECO, QTCONVINIPRECO, "
        "VRITEPREBASE, VRPAGOMAOOBRA) VALUES (?, ?, '2000-01-01', 0, ?, ?)");
    // Labour 1 gets price 41 and pay 20 in base 02, plus one row for each of the two shifts.
    for (int n = 1; n <= 4; ++n) {
        exec(price, {QStringLiteral("02"), labourCode(n), 40.0 + n, 20.0});
        for (const char* shift : {"01", "02"})
            exec(QStringLiteral("INSERT INTO MAOOBRATURNO (NRTURNO, CDPRODUTO) VALUES (?, ?)"),
                 {QString::fromLatin1(shift), labourCode(n)});
    }
    // Hall 3 gets product "0000000803" with tree code "8.01.0003" and price 300. CDSALAOEVEN ties
    // the product to its hall, and the labour pay stays null.
    for (int n = 1; n <= 10; ++n) {
        const QString product = QString::number(800 + n).rightJustified(10, QLatin1Char('0'));
        exec(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, SGUNIDADE, "
                            "IDTIPOPRODOREV, CDSALAOEVEN) VALUES (?, ?, ?, 'UN', 'S', ?)"),
             {product, QStringLiteral("8.01.%1").arg(n, 4, 10, QLatin1Char('0')),
              QStringLiteral("Locação do salão %1").arg(n), hallCode(n)});
        exec(price, {QStringLiteral("01"), product, 100.0 * n, QVariant()});
    }
}

LiveServer::LiveServer(int products, int labourProducts, int halls)
    : LiveServer(Backend::Sqlite, products, labourProducts, halls) {}

LiveServer::LiveServer(Backend backend, int products, int labourProducts, int halls) {
    db_ = std::make_unique<eventos::servertest::TestDatabase>(backend);
    // No demo data: the tests know every record there is.
    server_.start(db_->url(), /*demo=*/false);
    // Nothing in this class creates tables, so the seed has to come after the server's start.
    seed(products, labourProducts, halls);
    net_.ServerName = eventos::contracts::kServerModule;
    net_.Host = QStringLiteral("127.0.0.1");
    net_.Port = server_.port();
}

LiveServer::~LiveServer() {
    const QString name = QString::fromLatin1(eventos::client::kLookupConnection);
    // Qt keeps this connection by name beyond any object here. It is closed and removed before the
    // server stops, so that the next fixture finds the name free.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    net_.close();
    server_.stop();
}

QString LiveServer::databasePath() const {
    // Cuts the scheme without checking it: "sqlite:/tmp/a.db" becomes "/tmp/a.db".
    return db_->url().mid(QStringLiteral("sqlite:").size());
}

void LiveServer::exec(const QString& sql, const QVariantList& binds) {
    QSqlQuery q(db_->sql());
    if (!q.prepare(sql))
        fail(sql + QStringLiteral(": ") + q.lastError().text());
    // Values bind by position, so the list must follow the order of the question marks.
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec())
        fail(sql + QStringLiteral(": ") + q.lastError().text());
}

void LiveServer::seed(int products, int labourProducts, int halls) {
    const char* statements[] = {
        "INSERT INTO FILIAL VALUES ('0001', 'Matriz'), ('0002', 'Filial Centro'), "
        "('00AB', 'Filial Praia')",
        "INSERT INTO TIPOEVENTO VALUES ('001', 'Casamento'), ('002', 'Aniversário'), "
        "('0A1', 'Formatura')",
        "INSERT INTO TIPOSERVEVEN VALUES ('001', 'Buffet completo'), ('007', 'Coquetel'), "
        "('0B2', 'Jantar')",
        "INSERT INTO PRECOBASE VALUES ('01', 'Tabela padrão'), ('02', 'Tabela de mão de obra')",
        "INSERT INTO TIPORECEORCEVE VALUES ('01', 'À vista')",
        "INSERT INTO TURNO VALUES ('01', 'Manhã'), ('02', 'Noite')",
        "INSERT INTO GRUPTOTAPROD VALUES ('001', 'Alimentos'), ('002', 'Bebidas')",
        "INSERT INTO PARAMORCA (CDFILIAL, CDPREBAMOBRA, IDORIGPRUNITORE, CDPBASEITEM) VALUES "
        "('0001', '02', 'P', '01'), ('0002', '02', 'C', '01')",
    };
    // The texts hold accented letters, hence the UTF-8 decoding.
    for (const char* s : statements)
        exec(QString::fromUtf8(s));
    // One transaction spans all generated rows, 180 with the default counts, instead of a commit
    // for each.
    db_->sql().transaction();
    for (int n = 1; n <= products; ++n)
        exec(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, SGUNIDADE, "
                            "IDTIPOPRODOREV) VALUES (?, ?, ?, 'UN', 'P')"),
             {productCode(n), productTree(n), QStringLiteral("Produto %1").arg(n)});
    for (int n = 1; n <= labourProducts; ++n)
        exec(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, SGUNIDADE, "
                            "IDTIPOPRODOREV) VALUES (?, ?, ?, 'H', 'M')"),
             {labourCode(n), QStringLiteral("9.01.%1").arg(n, 4, 10, QLatin1Char('0')),
              QStringLiteral("Garçom %1").arg(n)});
    for (int n = 1; n <= halls; ++n)
        exec(QStringLiteral("INSERT INTO SALAOEVEN (CDSALAOEVEN, NMSALAOEVEN) VALUES (?, ?)"),
             {hallCode(n), QStringLiteral("Salão %1").arg(n)});
    db_->sql().commit();
}

void LiveServer::connectClient() {
    eventos::client::setWebURL(QStringLiteral("127.0.0.1"));
    eventos::client::setWebPort(server_.port());
    eventos::client::setOperador(QStringLiteral("TESTE"));
    const QString name = QString::fromLatin1(eventos::client::kLookupConnection);
    // A connection left from an earlier call may point at another database, so it goes first. The
    // false argument keeps Qt from opening it just to close it.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    if (backend() == Backend::Postgres) {
        // As the host opens it: every transaction of the session read only.
        QString why;
        const auto url = eventos::dataset::parseDatabaseUrl(databaseUrl(), &why);
        if (!url)
            fail(QStringLiteral("dtmDBGeral: ") + why);
        eventos::host::openLookupConnection(*url);
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(databasePath());
    // The lookup side can't write, and it waits up to 30 seconds for a lock while the server is
    // writing.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=30000"));
    if (!db.open())
        fail(QStringLiteral("dtmDBGeral: ") + db.lastError().text());
}

// Fills client record sets as a new budget and sends their pending changes in one call, so header
// and lines arrive together.
void LiveServer::store(const StoredBudget& b) {
    eventos::screen::BudgetSets sets;
    sets.createEmptyAtCreation();
    DataSet& h = sets.cdsOrcaFesta;
    h.createDataSet();
    h.append();
    put(h, "CDFILIAL", b.filial);
    put(h, "NRORCAEVENTO", b.numero);
    put(h, "NRSEQORCAEVE", QStringLiteral("00"));
    put(h, "CDTIPOEVENTO", b.tipoEvento);
    put(h, "CDTPSERVEVEN", b.tpServ);
    put(h, "QTCONVORCEVE", b.convidados);
    put(h, "CDPRECOBASE", b.precoBase);
    put(h, "CDPREBAMOBRA", b.preBaMObra);
    put(h, "CDTPRECEOREV", b.tipoReceb);
    put(h, "VRSALAORCEVE", b.vrSalao);
    put(h, "VRDESCORCEVE", b.vrDesc);
    put(h, "IDTPORCAEVEN", QStringLiteral("O"));
    put(h, "IDORCAPADRAO", QStringLiteral("S"));
    put(h, "CDOPEINCOREV", QStringLiteral("TESTE"));
    put(h, "DTINCLORCEVE", QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    // A variant, so a budget without hours passes null and not 0.
    put(h, "QTHREVENTO", b.horas);
    put(h, "DSTITUORCEVE", b.titulo);
    h.post();

    // Repeats the header's key on a line; call it between append and post.
    auto key = [&b](DataSet& s) {
        put(s, "CDFILIAL", b.filial);
        put(s, "NRORCAEVENTO", b.numero);
        put(s, "NRSEQORCAEVE", QStringLiteral("00"));
    };
    DataSet& it = sets.cdsItemOrca;
    int n = 0;
    for (const ItemLine& l : b.itens) {
        it.append();
        key(it);
        // Lines are numbered from 1 in list order: the first is "0000000001".
        put(it, "NRITEMORCEVE", QString::number(++n).rightJustified(10, QLatin1Char('0')));
        put(it, "CDPRODUTO", l.cdProduto);
        put(it, "QTITEMORCEVE", l.qt);
        put(it, "VRITEMORCEVE", l.vr);
        put(it, "VRDESCITOREV", l.desc);
        put(it, "VRACREITOREV", l.acre);
        put(it, "CDGRTOTAPROD", l.tot);
        put(it, "NROPCAITOREV", l.opcao);
        put(it, "IDITOREVPROD", QStringLiteral("N"));
        put(it, "IDTIPOPRODOREV", QStringLiteral("P"));
        it.post();
    }
    DataSet& mo = sets.cdsMaoObra;
    for (const LabourLine& l : b.maoObra) {
        mo.append();
        key(mo);
        put(mo, "NRTURNO", l.turno);
        put(mo, "CDPRODUTO", l.cdProduto);
        put(mo, "QTPRODMOBRA", l.qt);
        put(mo, "VRCOBRMOBRA", l.vr);
        mo.post();
    }
    DataSet& sa = sets.cdsSalao;
    for (const HallLine& l : b.saloes) {
        sa.append();
        key(sa);
        put(sa, "CDSALAOEVEN", l.cdSalao);
        put(sa, "VRCOBRSALAO", l.vr);
        sa.post();
    }
    // A set without changes yields no packet: a budget with only a header sends one for the header
    // alone.
    auto changes = [](DataSet& s) -> eventos::contracts::OptionalChanges {
        if (s.changeCount() == 0)
            return std::nullopt;
        return s.delta();
    };
    // The arguments are positional: header, items, labour, a JSON null, then halls.
    const eventos::client::ServerReply reply =
        net_.call(QStringLiteral("SetConfirmar"),
                  QJsonArray{eventos::contracts::encodeChanges(changes(h)),
                             eventos::contracts::encodeChanges(changes(it)),
                             eventos::contracts::encodeChanges(changes(mo)), QJsonValue(),
                             eventos::contracts::encodeChanges(changes(sa))});
    if (!reply.ok)
        fail(QStringLiteral("SetConfirmar do orçamento %1: %2").arg(b.numero, reply.errorMessage));
}

} // namespace eventos::testing
