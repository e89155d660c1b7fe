#pragma once
// A real application server on a loopback port over a fresh SQLite file or a
// fresh database in the PostgreSQL cluster of the CTest fixture "server_pg",
// with the reference tables seeded and budgets stored through the server's own
// SetConfirmar (the screen's record sets build the change packets), and the
// host's read-only lookup connection "dtmDBGeral" on the same database.
#include "platform/client/netconnection.h"
#include "tests/server/server_fixture.h"

#include <QList>
#include <QString>

#include <memory>

namespace eventos::testing {

struct ItemLine {
    QString cdProduto; // PRODUTO.CDPRODUTO of the seed ("0000000001" ...)
    double qt = 1;
    double vr = 0;
    double desc = 0;
    double acre = 0;
    QString tot = QStringLiteral("001");
    QString opcao;
};

struct LabourLine {
    QString turno = QStringLiteral("01");
    QString cdProduto; // a labour product of the seed ("0000000901" ...)
    double qt = 1;
    double vr = 0;
};

struct HallLine {
    QString cdSalao; // "001" ...
    double vr = 0;
};

struct StoredBudget {
    QString filial = QStringLiteral("0001");
    QString numero; // 10 digits
    QString tipoEvento = QStringLiteral("001");
    QString tpServ = QStringLiteral("001");
    double convidados = 100;
    QString titulo;
    QVariant horas; // QTHREVENTO; null when not given
    double vrSalao = 0;
    double vrDesc = 0;
    QString precoBase = QStringLiteral("01");
    QString preBaMObra = QStringLiteral("02");
    QString tipoReceb = QStringLiteral("01");
    QList<ItemLine> itens;
    QList<LabourLine> maoObra;
    QList<HallLine> saloes;
};

// The reference data every test sees:
//   FILIAL 0001 Matriz (unit prices from price bases), 0002 Filial Centro (unit
//   prices from the cost), 00AB Filial Praia (no budgets);
//   TIPOEVENTO 001 Casamento, 002 Aniversário, 0A1 Formatura;
//   TIPOSERVEVEN 001 Buffet completo, 007 Coquetel, 0B2 Jantar;
//   PRECOBASE 01 Tabela padrão, 02 Tabela de mão de obra;
//   TIPORECEORCEVE 01 À vista; TURNO 01 Manhã, 02 Noite;
//   PRODUTO 0000000001.. (products, CDARVPROD 1.01.0001..), 0000000901..
//   (labour, 9.01.0001..); SALAOEVEN 001.. Salão 1..
using eventos::servertest::Backend;

class LiveServer {
  public:
    // products, labour products and halls: how many the seed holds.
    explicit LiveServer(int products = 60, int labourProducts = 100, int halls = 20);
    // A PostgreSQL database is dropped with the server; the programs that use
    // one must require the CTest fixture "server_pg".
    explicit LiveServer(Backend backend, int products = 60, int labourProducts = 100,
                        int halls = 20);
    ~LiveServer();

    int port() const { return server_.port(); }
    Backend backend() const { return db_->backend(); }
    // The server's --database URL ("sqlite:PATH", "postgresql://...").
    QString databaseUrl() const { return db_->url(); }
    QString databasePath() const; // SQLite only
    // Stores a whole budget in one SetConfirmar.
    void store(const StoredBudget& budget);
    // Runs a statement on the database directly (set-up only).
    void exec(const QString& sql, const QVariantList& binds = {});
    // What a new budget's labour and halls are checked against: labour 1 to 4
    // priced in base 02 and working both shifts, halls 1 to 10 priced through
    // hall products (8.01.0001..) in base 01.
    void priceLabourAndHalls();
    // Points the client session at this server and opens "dtmDBGeral".
    void connectClient();

    static QString productCode(int n); // "0000000001"
    static QString productTree(int n); // "1.01.0001"
    static QString labourCode(int n);  // "0000000901"
    static QString hallCode(int n);    // "001"

  private:
    void seed(int products, int labourProducts, int halls);
    std::unique_ptr<eventos::servertest::TestDatabase> db_;
    eventos::servertest::ServerProcess server_;
    eventos::client::TNetConnection net_;
};

} // namespace eventos::testing
