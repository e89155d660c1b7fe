// Confirming, cancelling and deleting a budget on a live server: the typical
// road from a new budget to its deletion with the stored rows read back from
// the database, each failure leaving the change logs and the typed values as
// they were, and a second client changing the same budget meanwhile.
//
// The lines are written into their record sets as the grids' cell editors
// write them; the line checks belong to their own pages' tests.
#include "tests/screen/loading_screen_support.h"

#include "contracts/server_interface.h"
#include "platform/client/abort.h"
#include "platform/client/netconnection.h"
#include "platform/widgets/formatpanel.h"
#include "screen/data/budget_sets.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <map>

using namespace eventos::testing;
using eventos::client::Button;
using eventos::client::mrNo;
using eventos::client::mrYes;
using eventos::client::TextMatch;
using eventos::dataset::Change;
using eventos::dataset::State;
using eventos::screen::unit;

namespace {

const QString kCanc = QStringLiteral("Deseja cancelar as alterações?");
const QString kExcl = QStringLiteral("Confirma a exclusão do registro?");
const TextMatch kConflict = TextMatch::containing(QStringLiteral("por outro usuário"));
const QString kGroup = QStringLiteral("0000000001");

using Values = std::map<QString, QVariant>;

// The stored rows a query returns, each as its columns' values.
QList<QVariantList> rows(const QString& sql, const QVariantList& binds = {}) {
    return storedRows(sql, binds);
}

// Stored rows against the expected ones: numbers compared as numbers (the back
// ends hand numeric columns back as doubles, integers or decimal texts), texts
// without the padding of fixed-width columns.
::testing::AssertionResult sameRows(const QList<QVariantList>& expected,
                                    const QList<QVariantList>& actual) {
    auto text = [](const QList<QVariantList>& rs) {
        QStringList out;
        for (const QVariantList& r : rs) {
            QStringList cells;
            for (const QVariant& v : r)
                cells << v.toString().trimmed();
            out << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        return out.join(QLatin1Char(' ')).toStdString();
    };
    bool same = expected.size() == actual.size();
    for (int r = 0; same && r < expected.size(); ++r) {
        same = expected[r].size() == actual[r].size();
        for (int c = 0; same && c < expected[r].size(); ++c) {
            const QVariant& e = expected[r][c];
            const QVariant& v = actual[r][c];
            same = e.typeId() == QMetaType::Double ? v.toDouble() == e.toDouble()
                                                   : v.toString().trimmed() == e.toString();
        }
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << text(expected) << ", stored " << text(actual);
}

int count(const char* table, const QString& numero) {
    return rows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CDFILIAL = '0001' AND "
                               "NRORCAEVENTO = ?")
                    .arg(QString::fromLatin1(table)),
                {numero})
        .value(0)
        .value(0)
        .toInt();
}

QVariant stored(const QString& sql, const QVariantList& binds) {
    return rows(sql, binds).value(0).value(0);
}

QString title(const QString& numero) {
    return stored(QStringLiteral("SELECT DSTITUORCEVE FROM ORCAEVENTO WHERE CDFILIAL = '0001' AND "
                                 "NRORCAEVENTO = ?"),
                  {numero})
        .toString();
}

double quantity(const QString& numero, const QString& item) {
    return stored(QStringLiteral("SELECT QTITEMORCEVE FROM ITEMORCAEVENTO WHERE CDFILIAL = '0001' "
                                 "AND NRORCAEVENTO = ? AND NRITEMORCEVE = ?"),
                  {numero, item})
        .toDouble();
}

// Writes a line's values as its cell editors and checks would.
void write(DataSet& set, const Values& values) {
    if (!set.isEditing())
        set.edit();
    for (const auto& [field, value] : values)
        set.fieldByName(field).setValue(value);
}

// The key every detail line of branch 0001 carries before it has a number.
Values lineKey() {
    return {{"CDFILIAL", QStringLiteral("0001")}, {"NRSEQORCAEVE", QStringLiteral("00")}};
}
Values merged(Values a, const Values& b) {
    for (const auto& [k, v] : b)
        a[k] = v;
    return a;
}
// A product line as typed (product-tree code, report group, quantity, price,
// totalisation group), with what its checks fill in.
Values productLine(const char* item, int product, double qt, double vr, const char* tot) {
    return merged(lineKey(), {{"NRITEMORCEVE", QString::fromLatin1(item)},
                              {"CDARVPROD", LiveServer::productTree(product)},
                              {"CDPRODUTO", LiveServer::productCode(product)},
                              {"CDSUBGRPRODREL", kGroup},
                              {"QTITEMORCEVE", qt},
                              {"VRITEMORCEVE", vr},
                              {"CDGRTOTAPROD", QString::fromLatin1(tot)}});
}
Values labourLine(const char* shift, int labour, double qt, double vr) {
    return merged(lineKey(),
                  {{"NRTURNO", QString::fromLatin1(shift)},
                   {"CDARVPROD", QStringLiteral("9.01.%1").arg(labour, 4, 10, QLatin1Char('0'))},
                   {"CDPRODUTO", LiveServer::labourCode(labour)},
                   {"QTPRODMOBRA", qt},
                   {"VRCOBRMOBRA", vr}});
}
Values hallLine(int hall, double vr) {
    return merged(lineKey(), {{"CDSALAOEVEN", LiveServer::hallCode(hall)}, {"VRCOBRSALAO", vr}});
}

// Another user's screen on the same server: its own record sets and
// connection, loading a budget and sending what it changed.
class SecondClient {
  public:
    explicit SecondClient(int port) {
        net_.ServerName = eventos::contracts::kServerModule;
        net_.Host = QStringLiteral("127.0.0.1");
        net_.Port = port;
        sets_.createEmptyAtCreation();
    }
    ~SecondClient() { net_.close(); }
    void load(const QString& numero) {
        eventos::contracts::LancPadraoServer server(net_);
        const QString f = QStringLiteral("0001");
        const QString t = QStringLiteral("T");
        sets_.cdsOrcaFesta.setData(
            eventos::client::packetAt(server.GetOrcamento(f, {}, t, {}, t, {}, {}, t), 0));
        ASSERT_TRUE(sets_.cdsOrcaFesta.locate(QStringLiteral("NRORCAEVENTO"), {numero}));
        const QJsonValue lines = server.GetItemProd(f, numero, QStringLiteral("00"));
        sets_.cdsItemOrca.setData(eventos::client::packetAt(lines, 0));
    }
    DataSet& header() { return sets_.cdsOrcaFesta; }
    DataSet& items() { return sets_.cdsItemOrca; }
    void confirm() {
        auto changes = [](DataSet& s) -> eventos::contracts::OptionalChanges {
            if (s.changeCount() == 0)
                return std::nullopt;
            return s.delta();
        };
        eventos::contracts::LancPadraoServer(net_).SetConfirmar(
            changes(header()), changes(items()), std::nullopt, std::nullopt, std::nullopt);
        header().mergeChangeLog();
        items().mergeChangeLog();
    }

  private:
    eventos::client::TNetConnection net_;
    eventos::screen::BudgetSets sets_;
};

class SavingTest : public LiveScreenTest {
  protected:
    void SetUp() override {
        LiveScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        seedLineReferences();
        openBranch(QStringLiteral("1"));
        ASSERT_EQ(State::Browse, list().state());
    }
    // What the line checks look up: products 1 to 10 priced in base 01 under
    // report group 1 ("Salgados"), labour 1 to 4 priced in base 02 and working
    // both shifts, halls 1 to 10 priced through their hall products.
    void seedLineReferences() {
        LiveServer& s = *server_;
        s.exec(QStringLiteral("UPDATE PARAMORCA SET CDGRPRODRELORCA = '1'"));
        s.exec(QStringLiteral("INSERT INTO SUBGRUPPROD VALUES ('1', ?, 'Salgados')"), {kGroup});
        s.exec(QStringLiteral("UPDATE ITEMORCAEVENTO SET CDGRUPPRODREL = '1', CDSUBGRPRODREL = ?"),
               {kGroup});
        const QString price = QStringLiteral(
            "INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, DTINIVIGPRECO, QTCONVINIPRECO, "
            "VRITEPREBASE, VRPAGOMAOOBRA) VALUES (?, ?, '2000-01-01', 0, ?, ?)");
        for (int n = 1; n <= 10; ++n)
            s.exec(price, {QStringLiteral("01"), LiveServer::productCode(n), 5.0 * n, QVariant()});
        s.priceLabourAndHalls();
    }
    void goTo(const char* numero) {
        ASSERT_TRUE(list().locate(QStringLiteral("NRORCAEVENTO"), {QString::fromLatin1(numero)}))
            << numero;
    }
    DataSet& items() { return frm->items().cdsItemOrca; }
    DataSet& labour() { return frm->labour().cdsMaoObra; }
    DataSet& halls() { return frm->halls().cdsSalao; }
    DataSet& obs() { return frm->cdsObsExt; }
    // The toolbar buttons as the user presses them (a disabled one does nothing).
    void confirm() { frm->sbtConfirmar->trigger(); }
    void cancel() { frm->sbtCancelar->trigger(); }
    void remove() { frm->sbtExcluir->trigger(); }
    // Typed where the user put the focus, over what the edit showed.
    void type(QWidget* edit, const QString& text) {
        moveFocusTo(edit);
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            line->selectAll();
        QTest::keyClicks(edit, text);
    }
    int pendingChanges() {
        int n = 0;
        for (DataSet* s : frm->saving().budgetSets())
            n += s->active() ? s->changeCount() : 0;
        return n;
    }
    void expectNoErrors() {
        EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
    }
    // Budget 0000000001 on the Itens page, put into editing by a change of
    // the first line's quantity.
    void editFirstLineOfBudget1(double qt) {
        goTo("0000000001");
        showPage(frm->items().tshItens);
        ASSERT_EQ(3, items().recordCount());
        items().first();
        write(items(), {{"QTITEMORCEVE", qt}});
        ASSERT_EQ(State::Edit, list().state());
    }
};

} // namespace

// The Overview's road: a new budget with lines, labour, a hall and an
// observation is confirmed, listed, reopened, changed and confirmed again,
// then a change is cancelled and the budget deleted.
TEST_F(SavingTest, TypicalRoadFromANewBudgetToItsDeletion) {
    // A new budget on the header page.
    frm->sbtIncluir->trigger();
    ASSERT_EQ(State::Insert, list().state());
    ASSERT_EQ(frm->tshFormulario, frm->activePage());
    type(frm->header().dbeTpEvento, QStringLiteral("002"));
    type(frm->header().dbeTpServ, QStringLiteral("007"));
    type(frm->header().dbeQtConv, QStringLiteral("120"));
    type(frm->header().dbeTipo, QStringLiteral("01"));
    type(frm->header().medDuracao, QStringLiteral("0430"));
    type(frm->header().dbeTitulo, QStringLiteral("Festa da primavera"));

    // Two product lines, a labour line, a hall and an observation.
    showPage(frm->items().tshItens);
    ASSERT_EQ(State::Insert, items().state()); // the first line opens by itself
    write(items(), productLine("0000000001", 5, 120, 3.5, "001"));
    items().append();
    write(items(), productLine("0000000002", 6, 2, 40, "002"));
    showPage(frm->labour().tshMaoObra);
    labour().insert();
    write(labour(), labourLine("02", 4, 3, 90));
    showPage(frm->halls().tshDadosAdic);
    halls().insert();
    write(halls(), hallLine(3, 400));
    showPage(frm->tshObservacao);
    type(frm->memObsExt, QStringLiteral("Mesas no jardim."));
    ASSERT_EQ(State::Insert, obs().state());

    ASSERT_TRUE(frm->sbtConfirmar->isEnabled());
    confirm();
    expectNoErrors();
    ASSERT_EQ(0, ui().busyDepth());
    EXPECT_TRUE(ui().busyKinds().contains(1));

    // Listed and current, with nothing left to send.
    const QString numero = current("NRORCAEVENTO");
    ASSERT_FALSE(numero.trimmed().isEmpty());
    EXPECT_TRUE(listNumbers().contains(numero));
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_EQ(QStringLiteral("Festa da primavera"), current("DSTITUORCEVE"));
    EXPECT_EQ(0, pendingChanges());
    EXPECT_FALSE(unit().boReposiciona);
    // Stored, every detail under the new number.
    EXPECT_EQ(QStringLiteral("Festa da primavera"), title(numero));
    EXPECT_EQ(2, count("ITEMORCAEVENTO", numero));
    EXPECT_EQ(1, count("MAOOBRAORCAEVE", numero));
    EXPECT_EQ(1, count("SALAOORCAEVE", numero));
    EXPECT_TRUE(stored(QStringLiteral("SELECT TXOBSEXTOREV FROM OBSORCAEVENTO WHERE CDFILIAL = "
                                      "'0001' AND NRORCAEVENTO = ?"),
                       {numero})
                    .toByteArray()
                    .contains("Mesas no jardim."));
    EXPECT_EQ(3.0, stored(QStringLiteral("SELECT QTPRODMOBRA FROM MAOOBRAORCAEVE WHERE "
                                         "NRORCAEVENTO = ? AND NRTURNO = '02'"),
                          {numero})
                       .toDouble());
    // The typed values as stored, the same on every back end.
    EXPECT_TRUE(
        sameRows({{QStringLiteral("002"), QStringLiteral("007"), 120.0, QStringLiteral("01"), 4.5,
                   QStringLiteral("00"), QStringLiteral("TESTE")}},
                 rows(QStringLiteral("SELECT CDTIPOEVENTO, CDTPSERVEVEN, QTCONVORCEVE, "
                                     "CDTPRECEOREV, QTHREVENTO, NRSEQORCAEVE, "
                                     "CDOPEINCOREV FROM ORCAEVENTO WHERE CDFILIAL = "
                                     "'0001' AND NRORCAEVENTO = ?"),
                      {numero})));
    EXPECT_TRUE(sameRows({{QStringLiteral("0000000001"), LiveServer::productCode(5),
                           QStringLiteral("001"), 120.0, 3.5},
                          {QStringLiteral("0000000002"), LiveServer::productCode(6),
                           QStringLiteral("002"), 2.0, 40.0}},
                         rows(QStringLiteral("SELECT NRITEMORCEVE, CDPRODUTO, CDGRTOTAPROD, "
                                             "QTITEMORCEVE, VRITEMORCEVE FROM ITEMORCAEVENTO "
                                             "WHERE NRORCAEVENTO = ? ORDER BY NRITEMORCEVE"),
                              {numero})));
    EXPECT_TRUE(sameRows({{LiveServer::labourCode(4), 90.0}},
                         rows(QStringLiteral("SELECT CDPRODUTO, VRCOBRMOBRA FROM MAOOBRAORCAEVE "
                                             "WHERE NRORCAEVENTO = ?"),
                              {numero})));
    EXPECT_TRUE(sameRows({{LiveServer::hallCode(3), 400.0}},
                         rows(QStringLiteral("SELECT CDSALAOEVEN, VRCOBRSALAO FROM SALAOORCAEVE "
                                             "WHERE NRORCAEVENTO = ?"),
                              {numero})));

    // Reopened from the list: the lines come from the server.
    showPage(frm->items().tshItens);
    ASSERT_EQ(2, items().recordCount());
    EXPECT_EQ(numero, items().fieldByName("NRORCAEVENTO").asString());

    // Changed and confirmed again.
    items().first();
    write(items(), {{"QTITEMORCEVE", 150.0}});
    ASSERT_EQ(State::Edit, list().state());
    confirm();
    expectNoErrors();
    EXPECT_EQ(150.0, quantity(numero, QStringLiteral("0000000001")));
    EXPECT_EQ(2.0, quantity(numero, QStringLiteral("0000000002")));
    EXPECT_EQ(numero, current("NRORCAEVENTO"));
    EXPECT_EQ(0, pendingChanges());

    // A change cancelled: nothing stored, the stored title back on screen.
    showPage(frm->tshFormulario);
    type(frm->header().dbeTitulo, QStringLiteral("Outro titulo"));
    ASSERT_EQ(State::Edit, list().state());
    ui().expectQuestion(kCanc, mrYes);
    cancel();
    ui().verify();
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_EQ(QStringLiteral("Festa da primavera"), current("DSTITUORCEVE"));
    EXPECT_EQ(QStringLiteral("Festa da primavera"), frm->header().dbeTitulo->text());
    EXPECT_EQ(QStringLiteral("Festa da primavera"), title(numero));
    EXPECT_EQ(frm->tshFolhaDados, frm->activePage());

    // Deleted from the list, lines and all.
    ui().expectQuestion(kExcl, mrYes);
    remove();
    ui().verify();
    expectNoErrors();
    EXPECT_FALSE(listNumbers().contains(numero));
    for (const char* table :
         {"ORCAEVENTO", "ITEMORCAEVENTO", "MAOOBRAORCAEVE", "SALAOORCAEVE", "OBSORCAEVENTO"})
        EXPECT_EQ(0, count(table, numero)) << table;
}

// Each build of this suite runs on its own back end, the server and the screen
// on the same database, the screen through a connection that cannot write.
TEST_F(SavingTest, TheScreenReadsTheServersDatabaseThroughAReadOnlyConnection) {
    const bool postgres = kLiveBackend == Backend::Postgres;
    EXPECT_EQ(postgres ? Backend::Postgres : Backend::Sqlite, server_->backend());
    EXPECT_TRUE(server_->databaseUrl().startsWith(postgres ? QStringLiteral("postgresql://")
                                                           : QStringLiteral("sqlite:")))
        << server_->databaseUrl().toStdString();
    QSqlDatabase db =
        QSqlDatabase::database(QString::fromLatin1(eventos::client::kLookupConnection));
    EXPECT_EQ(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), db.driverName());
    QSqlQuery q(db);
    EXPECT_FALSE(q.exec(QStringLiteral("UPDATE ORCAEVENTO SET DSTITUORCEVE = 'Outro' WHERE "
                                       "NRORCAEVENTO = '0000000001'")));
    EXPECT_EQ(QStringLiteral("Casamento no campo"), title(QStringLiteral("0000000001")));
}

// Lines and the observation typed before a new header had its number get it
// at the confirmation, before anything is sent.
TEST_F(SavingTest, ANewBudgetsNumberReachesEveryLineAndTheObservation) {
    frm->sbtIncluir->trigger();
    type(frm->header().dbeTpEvento, QStringLiteral("001"));
    type(frm->header().dbeTpServ, QStringLiteral("001"));
    type(frm->header().dbeQtConv, QStringLiteral("40"));
    type(frm->header().dbeTipo, QStringLiteral("01"));
    type(frm->header().medDuracao, QStringLiteral("0100"));
    showPage(frm->items().tshItens);
    write(items(), productLine("0000000001", 1, 1, 5, "001"));
    showPage(frm->halls().tshDadosAdic);
    halls().insert();
    write(halls(), hallLine(1, 0));
    showPage(frm->tshObservacao);
    type(frm->memObsExt, QStringLiteral("Nota"));
    confirm();
    expectNoErrors();
    const QString numero = current("NRORCAEVENTO");
    ASSERT_EQ(10, numero.size());
    EXPECT_EQ(1, count("ITEMORCAEVENTO", numero));
    EXPECT_EQ(1, count("SALAOORCAEVE", numero));
    EXPECT_EQ(1, count("OBSORCAEVENTO", numero));
    EXPECT_EQ(
        QStringLiteral("00"),
        stored(QStringLiteral("SELECT NRSEQORCAEVE FROM OBSORCAEVENTO WHERE NRORCAEVENTO = ?"),
               {numero})
            .toString());
}

// The empty line a page change opens and a row added and left untouched are
// not stored: they are dropped at the confirmation instead of being posted.
TEST_F(SavingTest, UntouchedNewRowsAreDroppedInsteadOfStored) {
    goTo("0000000002"); // no lines, labour or halls
    showPage(frm->tshFormulario);
    type(frm->header().dbeTitulo, QStringLiteral("Aniversario de 15 anos"));
    showPage(frm->items().tshItens);
    ASSERT_EQ(State::Insert, items().state()); // opened by the page change
    showPage(frm->labour().tshMaoObra);
    labour().append(); // the Down key on the last row
    ASSERT_EQ(State::Insert, labour().state());
    confirm();
    expectNoErrors();
    EXPECT_EQ(QStringLiteral("Aniversario de 15 anos"), title(QStringLiteral("0000000002")));
    EXPECT_EQ(0, count("ITEMORCAEVENTO", QStringLiteral("0000000002")));
    EXPECT_EQ(0, count("MAOOBRAORCAEVE", QStringLiteral("0000000002")));
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_EQ(0, pendingChanges());
}

// A failure after the header was posted (here the halls' check refusing the
// hall) leaves the budget in editing with every change still to send:
// confirm and cancel stay usable, a page change loads nothing over the
// pending lines, and the next confirmation stores it all without running
// the header's checks a second time.
TEST_F(SavingTest, AFailedConfirmationKeepsEveryChangeAndTheBudgetInEditing) {
    editFirstLineOfBudget1(25);
    showPage(frm->tshFormulario);
    type(frm->header().dbeTitulo, QStringLiteral("Casamento na serra"));
    showPage(frm->halls().tshDadosAdic);
    ASSERT_EQ(2, halls().recordCount());
    halls().insert();
    write(halls(), merged(hallLine(5, 80), {{"NRORCAEVENTO", "0000000001"}}));
    int headerChecks = 0;
    auto check = list().beforePost;
    list().beforePost = [&](DataSet& h) {
        ++headerChecks;
        check(h);
    };
    halls().beforePost = [](DataSet&) {
        eventos::client::MensErro(QStringLiteral("Salão já cadastrado."), true);
    };
    ui().expectError("Salão já cadastrado.");
    confirm();
    ui().verify();
    EXPECT_EQ(1, headerChecks);
    // Nothing stored, nothing merged, the hall still as typed.
    EXPECT_EQ(QStringLiteral("Casamento no campo"), title(QStringLiteral("0000000001")));
    EXPECT_EQ(10.0, quantity(QStringLiteral("0000000001"), QStringLiteral("0000000001")));
    EXPECT_EQ(State::Insert, halls().state());
    EXPECT_EQ(80.0, halls().fieldByName("VRCOBRSALAO").asFloat());
    EXPECT_EQ(State::Edit, list().state());
    EXPECT_EQ(QStringLiteral("Casamento na serra"), current("DSTITUORCEVE"));
    EXPECT_EQ(2, list().changeCount() + items().changeCount());
    EXPECT_TRUE(frm->sbtConfirmar->isEnabled());
    EXPECT_TRUE(frm->sbtCancelar->isEnabled());
    EXPECT_FALSE(frm->isPageEnabled(frm->tshFolhaDados));
    // Moving between the pages keeps the pending line.
    showPage(frm->items().tshItens);
    items().first();
    EXPECT_EQ(25.0, items().fieldByName("QTITEMORCEVE").asFloat());

    // The hall corrected: everything is stored in one go.
    halls().beforePost = nullptr;
    ui().clearShown();
    confirm();
    expectNoErrors();
    EXPECT_EQ(1, headerChecks);
    EXPECT_EQ(QStringLiteral("Casamento na serra"), title(QStringLiteral("0000000001")));
    EXPECT_EQ(25.0, quantity(QStringLiteral("0000000001"), QStringLiteral("0000000001")));
    EXPECT_EQ(3, count("SALAOORCAEVE", QStringLiteral("0000000001")));
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_EQ(0, pendingChanges());
}

// A second user changed the same line meanwhile: the confirmation is refused
// with a message naming what happened, nothing is stored, and the user's
// changes stay on the screen to be reviewed (or cancelled for the stored ones).
TEST_F(SavingTest, AChangeByASecondClientRefusesTheConfirmationAndKeepsTheTypedChanges) {
    editFirstLineOfBudget1(11);
    showPage(frm->tshFormulario);
    type(frm->header().dbeTitulo, QStringLiteral("Meu titulo"));

    SecondClient other(server_->port());
    other.load(QStringLiteral("0000000001"));
    ASSERT_TRUE(other.items().locate(QStringLiteral("NRITEMORCEVE"), {"0000000001"}));
    write(other.items(), {{"QTITEMORCEVE", 99.0}});
    other.items().post();
    other.confirm();

    ui().expectError(kConflict);
    confirm();
    ui().verify();
    EXPECT_TRUE(ui().errors().last().contains(QStringLiteral("nada foi gravado")));
    EXPECT_EQ(99.0, quantity(QStringLiteral("0000000001"), QStringLiteral("0000000001")));
    EXPECT_EQ(QStringLiteral("Casamento no campo"), title(QStringLiteral("0000000001")));
    EXPECT_EQ(State::Edit, list().state());
    EXPECT_EQ(QStringLiteral("Meu titulo"), current("DSTITUORCEVE"));
    items().first();
    EXPECT_EQ(11.0, items().fieldByName("QTITEMORCEVE").asFloat());
    EXPECT_EQ(2, pendingChanges());

    // Cancelling shows what the other user stored.
    ui().expectQuestion(kCanc, mrYes);
    cancel();
    ui().verify();
    EXPECT_EQ(QStringLiteral("Casamento no campo"), current("DSTITUORCEVE"));
    showPage(frm->items().tshItens);
    items().first();
    EXPECT_EQ(99.0, items().fieldByName("QTITEMORCEVE").asFloat());
}

// A deleted line travels with every value it had when it was read, not the
// ones typed into it before the deletion, so that the server can tell whether
// another user changed it since.
TEST_F(SavingTest, ADeletedLineCarriesEveryOriginalValue) {
    goTo("0000000001");
    showPage(frm->items().tshItens);
    items().first();
    const auto loaded = items().data().rows.first();
    write(items(), {{"QTITEMORCEVE", 77.0}, {"VRDESCITOREV", 1.0}});
    items().post();
    items().remove();
    const auto delta = items().delta();
    ASSERT_EQ(1, delta.changes.size());
    const Change& change = delta.changes.first();
    EXPECT_EQ(Change::Op::Delete, change.op);
    ASSERT_EQ(delta.fields.size(), change.oldValues.size());
    EXPECT_EQ(loaded, change.oldValues);
    const QJsonObject wire = eventos::dataset::encodeChangePacket(delta);
    const QJsonObject entry = wire.value("changes").toArray().first().toObject();
    EXPECT_EQ(QStringLiteral("delete"), entry.value("op").toString());
    EXPECT_EQ(delta.fields.size(), entry.value("old").toArray().size());
    items().cancelUpdates();
    list().cancel();
}

// The observation: an emptied one is stored empty; one inserted and left
// empty (or typed and erased) is dropped without a word.
TEST_F(SavingTest, AnEmptiedObservationIsStoredAndAnEmptyNewOneDropped) {
    server_->exec(QStringLiteral("INSERT INTO OBSORCAEVENTO (CDFILIAL, NRORCAEVENTO, "
                                 "NRSEQORCAEVE, TXOBSEXTOREV) VALUES ('0001', '0000000002', "
                                 "'00', ?)"),
                  {QStringLiteral("Decoração em branco.").toUtf8()});
    goTo("0000000002");
    showPage(frm->tshObservacao);
    ASSERT_TRUE(frm->memObsExt->hasText());
    frm->memObsExt->selectAll();
    QTest::keyClick(frm->memObsExt, Qt::Key_Delete);
    ASSERT_EQ(State::Edit, obs().state());
    confirm();
    expectNoErrors();
    const QString sql = QStringLiteral("SELECT TXOBSEXTOREV FROM OBSORCAEVENTO WHERE CDFILIAL = "
                                       "'0001' AND NRORCAEVENTO = ?");
    ASSERT_EQ(1, rows(sql, {"0000000002"}).size());
    EXPECT_TRUE(stored(sql, {"0000000002"}).toByteArray().isEmpty());

    struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"inserted and left empty", [this] { frm->sbtIncluir->trigger(); }},
        {"typed and erased",
         [this] {
             type(frm->memObsExt, QStringLiteral("x"));
             QTest::keyClick(frm->memObsExt, Qt::Key_Backspace);
         }},
    };
    for (const auto& c : cases) {
        showPage(frm->tshFolhaDados);
        goTo("0000000001");
        showPage(frm->tshObservacao);
        ASSERT_TRUE(obs().isEmpty()) << c.name;
        c.act();
        ASSERT_EQ(State::Insert, obs().state()) << c.name;
        ASSERT_EQ(State::Edit, list().state()) << c.name;
        confirm();
        expectNoErrors();
        EXPECT_EQ(0, count("OBSORCAEVENTO", QStringLiteral("0000000001"))) << c.name;
        EXPECT_EQ(State::Browse, list().state()) << c.name;
        EXPECT_EQ(0, pendingChanges()) << c.name;
    }
}

// The observation's key comes from the header before it is posted, and
// cancelling its edit drops also what was posted but not confirmed.
TEST_F(SavingTest, TheObservationTakesTheBudgetsKeyAndItsCancelDropsEveryUnsavedChange) {
    goTo("0000000007");
    showPage(frm->tshObservacao);
    frm->sbtIncluir->trigger();
    ASSERT_EQ(State::Insert, obs().state());
    type(frm->memObsExt, QStringLiteral("Buffet frio"));
    obs().post();
    EXPECT_EQ(QStringLiteral("0001"), obs().fieldByName("CDFILIAL").asString());
    EXPECT_EQ(QStringLiteral("0000000007"), obs().fieldByName("NRORCAEVENTO").asString());
    EXPECT_EQ(QStringLiteral("00"), obs().fieldByName("NRSEQORCAEVE").asString());
    ASSERT_EQ(1, obs().changeCount());
    obs().edit();
    obs().cancel();
    EXPECT_TRUE(obs().isEmpty());
    EXPECT_EQ(0, obs().changeCount());
    EXPECT_FALSE(frm->memObsExt->hasText());
    list().cancel();
}

// Line-level cancel on each page of lines: Yes drops the line being typed
// and nothing else; No changes nothing.
TEST_F(SavingTest, CancellingOnAPageOfLinesDropsOnlyTheLineBeingTyped) {
    struct {
        const char* question;
        std::function<QWidget*(TfrmLancPadrao&)> page;
        std::function<DataSet&(TfrmLancPadrao&)> set;
    } cases[] = {
        {"Deseja cancelar o item?", [](auto& f) { return f.items().tshItens; },
         [](auto& f) -> DataSet& { return f.items().cdsItemOrca; }},
        {"Deseja cancelar a mão de obra?", [](auto& f) { return f.labour().tshMaoObra; },
         [](auto& f) -> DataSet& { return f.labour().cdsMaoObra; }},
        {"Deseja cancelar o salão?", [](auto& f) { return f.halls().tshDadosAdic; },
         [](auto& f) -> DataSet& { return f.halls().cdsSalao; }},
    };
    goTo("0000000001");
    showPage(frm->tshFormulario);
    write(list(), {{"DSTITUORCEVE", QStringLiteral("Título pendente")}});
    ASSERT_EQ(State::Edit, list().state());
    for (const auto& c : cases) {
        showPage(c.page(*frm));
        DataSet& set = c.set(*frm);
        const int before = set.recordCount();
        set.insert();
        for (int answer : {mrNo, mrYes}) {
            ui().expectQuestion(QString::fromUtf8(c.question), answer);
            cancel();
            ui().verify();
            EXPECT_EQ(answer == mrYes ? State::Browse : State::Insert, set.state()) << c.question;
        }
        EXPECT_EQ(before, set.recordCount()) << c.question;
        EXPECT_EQ(State::Edit, list().state()) << c.question;
        EXPECT_EQ(QStringLiteral("Título pendente"), current("DSTITUORCEVE")) << c.question;
        EXPECT_EQ(c.page(*frm), frm->activePage()) << c.question;
    }
    list().cancel();
}

// The general cancel runs to the end whatever the controls hold (letters in
// the guests edit that has the focus) and drops every unconfirmed change,
// also of the halls, then shows the list with the commands of a browsed list.
TEST_F(SavingTest, TheGeneralCancelDropsEveryChangeAndCompletesWhateverTheFocusedEditHolds) {
    editFirstLineOfBudget1(30);
    items().post();
    showPage(frm->labour().tshMaoObra);
    labour().first();
    labour().remove();
    showPage(frm->halls().tshDadosAdic);
    halls().insert();
    write(halls(), hallLine(9, 0));
    halls().post();
    showPage(frm->tshObservacao);
    type(frm->memObsExt, QStringLiteral("Provisorio"));
    showPage(frm->tshFormulario);
    frm->header().dbeQtConv->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    type(frm->header().dbeQtConv, QStringLiteral("12a"));
    ASSERT_GT(pendingChanges(), 0);

    ui().expectQuestion(kCanc, mrNo);
    cancel();
    ui().verify();
    EXPECT_EQ(State::Edit, list().state());

    ui().expectQuestion(kCanc, mrYes);
    cancel();
    ui().verify();
    expectNoErrors();
    for (DataSet* s : frm->saving().budgetSets()) {
        EXPECT_EQ(State::Browse, s->state()) << s->name().toStdString();
        EXPECT_EQ(0, s->changeCount()) << s->name().toStdString();
    }
    EXPECT_TRUE(frm->dtsPadraoStateChangeAttached);
    EXPECT_EQ(frm->tshFolhaDados, frm->activePage());
    EXPECT_TRUE(frm->isPageEnabled(frm->tshFolhaDados));
    EXPECT_FALSE(frm->sbtConfirmar->isEnabled());
    EXPECT_FALSE(frm->sbtCancelar->isEnabled());
    EXPECT_TRUE(frm->sbtVerificar->isEnabled());
    EXPECT_EQ(QStringLiteral("150"), current("QTCONVORCEVE"));
    EXPECT_EQ(3, items().recordCount());
    EXPECT_EQ(2, labour().recordCount());
    EXPECT_EQ(2, halls().recordCount());
    items().first();
    EXPECT_EQ(10.0, items().fieldByName("QTITEMORCEVE").asFloat());
}

// A new budget never confirmed disappears with its lines.
TEST_F(SavingTest, TheGeneralCancelDropsANewBudgetWithItsLines) {
    const QStringList before = listNumbers();
    frm->sbtIncluir->trigger();
    type(frm->header().dbeTitulo, QStringLiteral("Rascunho"));
    showPage(frm->items().tshItens);
    write(items(), productLine("0000000001", 2, 1, 10, "001"));
    items().post();
    ui().expectQuestion(kCanc, mrYes);
    showPage(frm->tshFormulario);
    cancel();
    ui().verify();
    EXPECT_EQ(before, listNumbers());
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_EQ(0, pendingChanges());
    EXPECT_EQ(frm->tshFolhaDados, frm->activePage());
}

// Delete on each page: the question defaults to "Não"; No deletes nothing
// but fetches the list again; Yes stores the deletion at once.
TEST_F(SavingTest, DeletingRemovesWhatThePageShowsAfterAQuestionThatDefaultsToNo) {
    server_->exec(QStringLiteral("INSERT INTO OBSORCAEVENTO (CDFILIAL, NRORCAEVENTO, "
                                 "NRSEQORCAEVE, TXOBSEXTOREV) VALUES ('0001', '0000000001', "
                                 "'00', ?)"),
                  {QStringLiteral("Flores.").toUtf8()});
    const QString nr = QStringLiteral("0000000001");
    struct {
        const char* name;
        std::function<QWidget*(TfrmLancPadrao&)> page;
        const char* table;
        int storedBefore;
    } cases[] = {
        {"observation", [](auto& f) { return f.tshObservacao; }, "OBSORCAEVENTO", 1},
        {"product line", [](auto& f) { return f.items().tshItens; }, "ITEMORCAEVENTO", 3},
        {"labour line", [](auto& f) { return f.labour().tshMaoObra; }, "MAOOBRAORCAEVE", 2},
        {"hall line", [](auto& f) { return f.halls().tshDadosAdic; }, "SALAOORCAEVE", 2},
        {"budget", [](auto& f) { return f.tshFormulario; }, "ORCAEVENTO", 1},
    };
    for (const auto& c : cases) {
        goTo("0000000001");
        showPage(c.page(*frm));
        ASSERT_TRUE(frm->sbtExcluir->isEnabled()) << c.name;
        ASSERT_EQ(c.storedBefore, count(c.table, nr)) << c.name;

        ui().clearShown();
        ui().expectQuestion(kExcl, mrNo);
        remove();
        ui().verify();
        ASSERT_EQ(1, ui().shown().size()) << c.name;
        EXPECT_EQ((QList<Button>{Button::No, Button::Yes}), ui().shown().first().buttons) << c.name;
        EXPECT_EQ(c.storedBefore, count(c.table, nr)) << c.name;

        ui().expectQuestion(kExcl, mrYes);
        remove();
        ui().verify();
        expectNoErrors();
        EXPECT_EQ(c.storedBefore - 1, count(c.table, nr)) << c.name;
        EXPECT_EQ(0, pendingChanges()) << c.name;
        EXPECT_EQ(0, ui().busyDepth()) << c.name;
    }
    EXPECT_FALSE(listNumbers().contains(nr));
    EXPECT_EQ(0, count("ITEMORCAEVENTO", nr));
}

// Ctrl+Del, typed where the focus normally stands on each page, is the
// toolbar's Excluir: the same question (No leaves everything), the same
// deletion stored at once.
TEST_F(SavingTest, CtrlDeleteWhereTheFocusStandsIsTheDeleteCommandOnEveryPage) {
    server_->exec(QStringLiteral("INSERT INTO OBSORCAEVENTO (CDFILIAL, NRORCAEVENTO, "
                                 "NRSEQORCAEVE, TXOBSEXTOREV) VALUES ('0001', '0000000001', "
                                 "'00', ?)"),
                  {QStringLiteral("Flores.").toUtf8()});
    const QString nr = QStringLiteral("0000000001");
    struct {
        const char* name;
        std::function<QWidget*(TfrmLancPadrao&)> page;
        std::function<QWidget*(TfrmLancPadrao&)> focus;
        const char* table;
        int storedBefore;
    } cases[] = {
        {"product line", [](auto& f) { return f.items().tshItens; },
         [](auto& f) { return f.items().dbgItensOrca; }, "ITEMORCAEVENTO", 3},
        {"observation", [](auto& f) { return f.tshObservacao; },
         [](auto& f) { return f.memObsExt; }, "OBSORCAEVENTO", 1},
        {"budget from the list", [](auto& f) { return f.tshFolhaDados; },
         [](auto& f) { return f.dbgPadrao; }, "ORCAEVENTO", 1},
    };
    for (const auto& c : cases) {
        goTo("0000000001");
        showPage(c.page(*frm));
        QWidget* where = c.focus(*frm);
        moveFocusTo(where);
        activate();
        ASSERT_TRUE(where->hasFocus()) << c.name;
        ASSERT_EQ(c.storedBefore, count(c.table, nr)) << c.name;

        ui().expectQuestion(kExcl, mrNo);
        QTest::keyClick(where, Qt::Key_Delete, Qt::ControlModifier);
        ui().verify();
        EXPECT_EQ(c.storedBefore, count(c.table, nr)) << c.name;
        EXPECT_EQ(0, pendingChanges()) << c.name;

        ui().expectQuestion(kExcl, mrYes);
        QTest::keyClick(where, Qt::Key_Delete, Qt::ControlModifier);
        ui().verify();
        expectNoErrors();
        EXPECT_EQ(c.storedBefore - 1, count(c.table, nr)) << c.name;
        EXPECT_EQ(0, pendingChanges()) << c.name;
    }
}

// Ctrl+B, Ctrl+I and Ctrl+U in the observation format the text as the bar's
// buttons do (Ctrl+I there is not Incluir), each again undoes its format,
// and what Confirmar stores is the formatted text.
TEST_F(SavingTest, FormattingKeysInTheObservationFormatLikeTheirButtons) {
    goTo("0000000002");
    showPage(frm->tshObservacao);
    type(frm->memObsExt, QStringLiteral("Mesas no jardim."));
    auto* memo = frm->memObsExt;
    const auto* bar = frm->fmpObsExt;
    memo->selectAll();
    struct {
        Qt::Key key;
        const QToolButton* button;
        std::function<bool(const QTextCharFormat&)> on;
    } keys[] = {
        {Qt::Key_B, bar->btnNegrito, [](const auto& f) { return f.fontWeight() >= QFont::Bold; }},
        {Qt::Key_I, bar->btnItalico, [](const auto& f) { return f.fontItalic(); }},
        {Qt::Key_U, bar->btnSublinhado, [](const auto& f) { return f.fontUnderline(); }},
    };
    for (const auto& k : keys) {
        QTest::keyClick(memo, k.key, Qt::ControlModifier);
        EXPECT_TRUE(k.on(memo->textCursor().charFormat())) << k.key;
        EXPECT_TRUE(k.button->isChecked()) << k.key;
        QTest::keyClick(memo, k.key, Qt::ControlModifier);
        EXPECT_FALSE(k.on(memo->textCursor().charFormat())) << k.key;
        QTest::keyClick(memo, k.key, Qt::ControlModifier);
    }
    EXPECT_EQ(QStringLiteral("Mesas no jardim."), memo->toPlainText());
    EXPECT_EQ(State::Edit, list().state()); // not a new budget
    EXPECT_EQ(QStringLiteral("0000000002"), current("NRORCAEVENTO"));
    expectNoErrors();

    confirm();
    expectNoErrors();
    const QString html = QString::fromUtf8(
        stored(QStringLiteral("SELECT TXOBSEXTOREV FROM OBSORCAEVENTO WHERE CDFILIAL = "
                              "'0001' AND NRORCAEVENTO = ?"),
               {QStringLiteral("0000000002")})
            .toByteArray());
    EXPECT_TRUE(html.contains(QStringLiteral("font-weight:700"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("font-style:italic"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("text-decoration: underline"))) << html.toStdString();
}

// After a product line is deleted the sums and totals under the lines no
// longer count it.
TEST_F(SavingTest, DeletingAProductLineUpdatesTheTotals) {
    goTo("0000000001");
    showPage(frm->items().tshItens);
    ASSERT_EQ(QStringLiteral("157,28"), frm->items().nedTotalItem->text());
    items().first(); // 10 × 12,35 = 123,50
    ui().expectQuestion(kExcl, mrYes);
    remove();
    ui().verify();
    expectNoErrors();
    EXPECT_EQ(2, items().recordCount());
    EXPECT_EQ(QStringLiteral("33,78"), frm->items().nedTotalItem->text());
}

// A deletion the server refuses (the budget deleted by another user
// meanwhile) brings the record back and fetches nothing; the list stays on
// that budget, so that the next command acts on it and not on a neighbour.
TEST_F(SavingTest, ARefusedDeletionBringsTheRecordBack) {
    for (const char* numero : {"0000000010", "0000000002"}) {
        const QString nr = QString::fromLatin1(numero);
        goTo(numero);
        server_->exec(QStringLiteral("DELETE FROM ORCAEVENTO WHERE NRORCAEVENTO = ?"), {nr});
        QString shownWhileRead;
        ui().expectQuestion(kExcl, mrYes).expectError(kConflict, [&] {
            // The message is read with the budget already back on screen.
            shownWhileRead = current("NRORCAEVENTO");
        });
        remove();
        ui().verify();
        EXPECT_EQ(nr, shownWhileRead) << numero;
        EXPECT_TRUE(listNumbers().contains(nr)) << numero;
        EXPECT_EQ(nr, current("NRORCAEVENTO")) << numero;
        EXPECT_EQ(0, pendingChanges()) << numero;
        EXPECT_EQ(0, ui().busyDepth()) << numero;
    }
}

// Deleting what another user changed since it was read is refused like a
// change would be: the record comes back and the other user's values stay.
TEST_F(SavingTest, DeletingWhatASecondClientChangedIsRefused) {
    struct {
        const char* name;
        std::function<QWidget*(TfrmLancPadrao&)> page;
        std::function<void(SecondClient&)> change;
        std::function<bool()> stillThere;
    } cases[] = {
        {"product line", [](auto& f) { return f.items().tshItens; },
         [](SecondClient& other) {
             ASSERT_TRUE(other.items().locate(QStringLiteral("NRITEMORCEVE"), {"0000000001"}));
             write(other.items(), {{"VRDESCITOREV", 2.0}});
             other.items().post();
         },
         [] {
             return stored(QStringLiteral("SELECT VRDESCITOREV FROM ITEMORCAEVENTO WHERE "
                                          "NRORCAEVENTO = '0000000001' AND NRITEMORCEVE = "
                                          "'0000000001'"),
                           {})
                        .toDouble() == 2.0;
         }},
        {"budget", [](auto& f) { return f.tshFormulario; },
         [](SecondClient& other) {
             write(other.header(), {{"DSTITUORCEVE", QStringLiteral("Casamento na praia")}});
             other.header().post();
         },
         [] { return title(QStringLiteral("0000000001")) == "Casamento na praia"; }},
    };
    for (const auto& c : cases) {
        showPage(frm->tshFolhaDados);
        goTo("0000000001");
        showPage(c.page(*frm));
        if (c.page(*frm) == frm->items().tshItens)
            items().first();
        SecondClient other(server_->port());
        other.load(QStringLiteral("0000000001"));
        c.change(other);
        other.confirm();

        ui().expectQuestion(kExcl, mrYes).expectError(kConflict);
        remove();
        ui().verify();
        EXPECT_TRUE(c.stillThere()) << c.name;
        EXPECT_EQ(3, count("ITEMORCAEVENTO", QStringLiteral("0000000001"))) << c.name;
        EXPECT_TRUE(listNumbers().contains(QStringLiteral("0000000001"))) << c.name;
        EXPECT_EQ(0, pendingChanges()) << c.name;
        if (c.page(*frm) == frm->items().tshItens) {
            EXPECT_EQ(3, items().recordCount()) << c.name;
        }
    }
}

// A re-pricing agreed when the guest count changed runs after the save;
// when it fails the user is told that the budget was saved without it, and
// no retry is promised. (The consent is given as the guests question records
// it; the question itself is the header's.)
TEST_F(SavingTest, RepricingRunsAfterTheSaveAndItsFailureIsReportedPlainly) {
    struct {
        const char* answer;
        const char* title;
        bool fails;
    } cases[] = {{"S", "Formatura de junho", false}, {"?", "Formatura de julho", true}};
    for (const auto& c : cases) {
        showPage(frm->tshFolhaDados);
        goTo("0000000007"); // 150 guests, one line of quantity 2
        showPage(frm->tshFormulario);
        type(frm->header().dbeTitulo, QString::fromLatin1(c.title));
        unit().boAlteraPreco = true;
        unit().stAltQtde = QString::fromLatin1(c.answer);
        if (c.fails)
            ui().expectError(TextMatch::containing(
                QStringLiteral("O orçamento foi gravado, mas os valores unitários")));
        confirm();
        ui().verify();
        EXPECT_FALSE(unit().boAlteraPreco) << c.answer;
        EXPECT_EQ(QString::fromLatin1(c.title), title(QStringLiteral("0000000007"))) << c.answer;
        EXPECT_EQ(State::Browse, list().state()) << c.answer;
        EXPECT_EQ(QStringLiteral("0000000007"), current("NRORCAEVENTO")) << c.answer;
        // "S": every line takes the guest count as its quantity.
        EXPECT_EQ(150.0, quantity(QStringLiteral("0000000007"), QStringLiteral("0000000001")))
            << c.answer;
    }
}

// Clicking into the branch while a budget is being edited asks first: No
// keeps the user where they were with every change; Yes drops the budget's
// changes and goes on to the other branch.
TEST_F(SavingTest, EnteringTheBranchWhileEditingAsksTheCancelQuestionFirst) {
    goTo("0000000001");
    showPage(frm->tshFormulario);
    type(frm->header().dbeTitulo, QStringLiteral("Pendente"));
    frm->header().dbeTitulo->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(State::Edit, list().state());

    ui().expectQuestion(kCanc, mrNo);
    frm->header().medCdFilial->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    ui().verify();
    EXPECT_TRUE(list().active());
    EXPECT_EQ(State::Edit, list().state());
    EXPECT_EQ(frm->tshFormulario, frm->activePage());
    EXPECT_EQ(frm->header().dbeTitulo, QApplication::focusWidget());
    EXPECT_FALSE(unit().boFiltro);

    ui().expectQuestion(kCanc, mrYes);
    frm->header().medCdFilial->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    ui().verify();
    EXPECT_EQ(frm->header().medCdFilial, QApplication::focusWidget());
    EXPECT_FALSE(list().active());
    EXPECT_TRUE(unit().boFiltro);
    EXPECT_EQ(QStringLiteral("Casamento no campo"), title(QStringLiteral("0000000001")));
}

// --- nothing typed is lost ------------------------------------------------------------

namespace {

using eventos::widgets::TDBNavigator;
const QString kGridDelete = QStringLiteral("Excluir o registro?");

class KeepingTest : public SavingTest {
  protected:
    void press(TDBNavigator::Button b) {
        frm->dbnPadrao->button(b)->click();
        QCoreApplication::processEvents();
    }
    qlonglong lastNumber() {
        return stored(QStringLiteral("SELECT NRULTORCAEVENTO FROM NUMORCAFILIAL WHERE CDFILIAL = "
                                     "'0001'"),
                      {})
            .toLongLong();
    }
    // A new budget with its header typed and a product line on Itens.
    void typeNewBudget() {
        frm->sbtIncluir->trigger();
        type(frm->header().dbeTpEvento, QStringLiteral("002"));
        type(frm->header().dbeTpServ, QStringLiteral("007"));
        type(frm->header().dbeQtConv, QStringLiteral("120"));
        type(frm->header().dbeTipo, QStringLiteral("01"));
        type(frm->header().dbeTitulo, QStringLiteral("Festa nova"));
        showPage(frm->items().tshItens);
        write(items(), productLine("0000000001", 5, 120, 3.5, "001"));
    }
};

} // namespace

// The navigator moves the list's cursor: while a budget is being typed it asks
// the general cancel question first. "Não" keeps the user where they were with
// everything typed and nothing posted; "Sim" drops the budget, then moves.
TEST_F(KeepingTest, TheNavigatorAsksBeforeLeavingABudgetBeingInsertedOrEdited) {
    const QStringList before = listNumbers();
    const qlonglong number = lastNumber();
    typeNewBudget();
    ASSERT_EQ(State::Insert, list().state());

    ui().expectQuestion(kCanc, mrNo);
    press(TDBNavigator::Button::First);
    ui().verify();
    // Its default answer keeps what was typed.
    EXPECT_EQ((QList<Button>{Button::No, Button::Yes}), ui().shown().last().buttons);
    EXPECT_EQ(State::Insert, list().state());
    EXPECT_EQ(QStringLiteral("Festa nova"), current("DSTITUORCEVE"));
    EXPECT_EQ(frm->items().tshItens, frm->activePage());
    EXPECT_EQ(State::Insert, items().state());
    EXPECT_EQ(LiveServer::productTree(5), items().fieldByName("CDARVPROD").asString());
    EXPECT_EQ(before.size(), list().recordCount());
    EXPECT_EQ(number, lastNumber());

    ui().expectQuestion(kCanc, mrYes);
    press(TDBNavigator::Button::First);
    ui().verify();
    expectNoErrors();
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_EQ(before, listNumbers());
    EXPECT_EQ(0, pendingChanges());
    EXPECT_EQ(number, lastNumber());

    // An existing budget: the list never shows a title the database does not hold.
    goTo("0000000007");
    showPage(frm->tshFormulario);
    frm->sbtAlterar->trigger();
    type(frm->header().dbeTitulo, QStringLiteral("Formatura de gala"));
    ASSERT_EQ(State::Edit, list().state());
    ui().expectQuestion(kCanc, mrNo);
    press(TDBNavigator::Button::Prior);
    ui().verify();
    EXPECT_EQ(State::Edit, list().state());
    EXPECT_EQ(QStringLiteral("0000000007"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("Formatura de gala"), frm->header().dbeTitulo->text());
    EXPECT_EQ(QStringLiteral("Formatura"), title(QStringLiteral("0000000007")));

    ui().expectQuestion(kCanc, mrYes);
    press(TDBNavigator::Button::Prior);
    ui().verify();
    EXPECT_EQ(State::Browse, list().state());
    ASSERT_TRUE(list().locate(QStringLiteral("NRORCAEVENTO"), {"0000000007"}));
    EXPECT_EQ(QStringLiteral("Formatura"), current("DSTITUORCEVE"));
    EXPECT_EQ(QStringLiteral("Formatura"), title(QStringLiteral("0000000007")));
}

// Every other way of moving the list's cursor is out of reach or asks first
// while a budget is being edited: the list grid, refresh, search, filter and
// parameters are unavailable, and a sort asks like the navigator.
TEST_F(KeepingTest, NoOtherMoveOfTheListDropsAnEditedBudget) {
    struct {
        const char* name;
        State state;
        std::function<void()> start;
    } cases[] = {
        {"edited", State::Edit,
         [this] {
             goTo("0000000001");
             showPage(frm->tshFormulario);
         }},
        {"inserted", State::Insert, [this] { frm->sbtIncluir->trigger(); }},
    };
    for (const auto& c : cases) {
        list().setIndexFieldNames(QString());
        const QStringList before = listNumbers();
        c.start();
        type(frm->header().dbeTitulo, QStringLiteral("Casamento adiado"));
        ASSERT_EQ(c.state, list().state()) << c.name;
        EXPECT_FALSE(frm->isPageEnabled(frm->tshFolhaDados)) << c.name;
        EXPECT_FALSE(frm->dbgPadrao->isEnabled()) << c.name;
        for (QAction* a :
             {frm->sbtVerificar, frm->sbtProcurar, frm->sbtFiltro, frm->sbtParamOrcPadrao,
              frm->mnuVerificar, frm->mnuProcurar, frm->mnuFiltrar})
            EXPECT_FALSE(a->isEnabled()) << c.name << ": " << a->objectName().toStdString();
        frm->mnuVerificar->trigger();
        frm->sbtVerificar->trigger();

        ui().expectQuestion(kCanc, mrNo);
        emit frm->dbgPadrao->titleClicked(0, QStringLiteral("DSTITUORCEVE"));
        ui().verify();
        EXPECT_EQ(c.state, list().state()) << c.name;
        EXPECT_EQ(QStringLiteral("Casamento adiado"), frm->header().dbeTitulo->text()) << c.name;
        EXPECT_TRUE(list().indexFieldNames().isEmpty()) << c.name;

        // The refresh, called with a budget being typed, asks too.
        ui().expectQuestion(kCanc, mrNo);
        eventos::client::guard([this] { frm->sbtVerificarClick(); });
        ui().verify();
        EXPECT_EQ(c.state, list().state()) << c.name;
        EXPECT_EQ(QStringLiteral("Casamento adiado"), frm->header().dbeTitulo->text()) << c.name;

        ui().expectQuestion(kCanc, mrYes);
        emit frm->dbgPadrao->titleClicked(0, QStringLiteral("DSTITUORCEVE"));
        ui().verify();
        EXPECT_EQ(State::Browse, list().state()) << c.name;
        EXPECT_EQ(QStringLiteral("DSTITUORCEVE"), list().indexFieldNames()) << c.name;
        EXPECT_EQ(before.size(), list().recordCount()) << c.name;
        EXPECT_EQ(QStringLiteral("Casamento no campo"), title(QStringLiteral("0000000001")))
            << c.name;
    }
}

// A line deleted in the labour or hall grid of a browsed budget puts the
// budget into editing: Confirmar stores the deletion, Cancelar brings the
// line back.
TEST_F(KeepingTest, AGridDeleteWhileBrowsingIsConfirmedOrCancelledLikeAnyChange) {
    struct {
        const char* name;
        std::function<QWidget*(TfrmLancPadrao&)> page;
        std::function<eventos::widgets::TDBGrid*(TfrmLancPadrao&)> grid;
        std::function<DataSet&(TfrmLancPadrao&)> set;
        const char* table;
    } cases[] = {
        {"labour", [](auto& f) { return f.labour().tshMaoObra; },
         [](auto& f) { return f.labour().dbgMaoObra; },
         [](auto& f) -> DataSet& { return f.labour().cdsMaoObra; }, "MAOOBRAORCAEVE"},
        {"halls", [](auto& f) { return f.halls().tshDadosAdic; },
         [](auto& f) { return f.halls().dbgSalao; },
         [](auto& f) -> DataSet& { return f.halls().cdsSalao; }, "SALAOORCAEVE"},
    };
    const QString nr = QStringLiteral("0000000001");
    for (const auto& c : cases) {
        for (const bool keep : {false, true}) {
            showPage(frm->tshFolhaDados);
            goTo("0000000001");
            showPage(c.page(*frm));
            ASSERT_EQ(2, c.set(*frm).recordCount()) << c.name;
            ui().expectQuestion(kGridDelete, eventos::client::mrOk);
            QTest::keyClick(c.grid(*frm), Qt::Key_Delete, Qt::ControlModifier);
            ui().verify();
            ASSERT_EQ(1, c.set(*frm).recordCount()) << c.name;
            EXPECT_EQ(State::Edit, list().state()) << c.name;
            EXPECT_TRUE(frm->sbtConfirmar->isEnabled()) << c.name;
            EXPECT_TRUE(frm->sbtCancelar->isEnabled()) << c.name;
            // Other pages shown meanwhile do not bring it back.
            showPage(frm->items().tshItens);
            showPage(c.page(*frm));
            EXPECT_EQ(1, c.set(*frm).recordCount()) << c.name;
            if (keep) {
                confirm();
                expectNoErrors();
                EXPECT_EQ(1, count(c.table, nr)) << c.name;
            } else {
                ui().expectQuestion(kCanc, mrYes);
                showPage(frm->tshFormulario);
                cancel();
                ui().verify();
                EXPECT_EQ(2, count(c.table, nr)) << c.name;
                showPage(c.page(*frm));
                EXPECT_EQ(2, c.set(*frm).recordCount()) << c.name;
            }
            EXPECT_EQ(State::Browse, list().state()) << c.name;
            EXPECT_EQ(0, pendingChanges()) << c.name;
        }
    }
}

// Every line of a set deleted while the budget is edited stays deleted when
// other pages are shown, and Confirmar stores the deletions.
TEST_F(KeepingTest, DeletingEveryLineSurvivesPageChanges) {
    const QString nr = QStringLiteral("0000000001");
    goTo("0000000001");
    showPage(frm->tshFormulario);
    frm->sbtAlterar->trigger();
    ASSERT_EQ(State::Edit, list().state());
    showPage(frm->labour().tshMaoObra);
    ASSERT_EQ(2, labour().recordCount());
    for (int i = 0; i < 2; ++i) {
        ui().expectQuestion(kGridDelete, eventos::client::mrOk);
        QTest::keyClick(frm->labour().dbgMaoObra, Qt::Key_Delete, Qt::ControlModifier);
        ui().verify();
    }
    ASSERT_TRUE(labour().isEmpty());
    showPage(frm->items().tshItens);
    while (items().isEditing())
        items().cancel();
    ASSERT_EQ(3, items().recordCount());
    while (!items().isEmpty())
        items().remove(); // every product line
    // An observation posted and not confirmed is kept the same way.
    showPage(frm->tshObservacao);
    type(frm->memObsExt, QStringLiteral("Sem cardapio"));
    obs().post();
    showPage(frm->halls().tshDadosAdic);
    showPage(frm->tshObservacao);
    EXPECT_TRUE(frm->memObsExt->hasText());
    showPage(frm->labour().tshMaoObra);
    EXPECT_TRUE(labour().isEmpty());
    showPage(frm->items().tshItens);
    EXPECT_EQ(0, items().recordCount());
    confirm();
    expectNoErrors();
    EXPECT_EQ(0, count("MAOOBRAORCAEVE", nr));
    EXPECT_EQ(0, count("ITEMORCAEVENTO", nr));
    EXPECT_EQ(2, count("SALAOORCAEVE", nr));
    EXPECT_EQ(1, count("OBSORCAEVENTO", nr));
}

// Every message of a confirmation (a refused check, the guests question and
// its choice, the conflict with another user) is shown with the busy
// indicator off the screen, so that its text and buttons can be read.
TEST_F(KeepingTest, NoMessageOfAConfirmationSitsUnderTheBusyIndicator) {
    const char* const qtConv = "A mudança na quantidade de convidados poderá afetar o valor "
                               "unitário dos itens já cadastrados. Deseja continuar?";
    struct {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> script;
    } cases[] = {
        {"service type left empty",
         [this] {
             frm->sbtIncluir->trigger();
             type(frm->header().dbeTpEvento, QStringLiteral("002"));
             type(frm->header().dbeQtConv, QStringLiteral("120"));
         },
         [this] { ui().expectError("Tipo de Serviço deve ser informado."); }},
        {"guests question",
         [this] {
             goTo("0000000007");
             showPage(frm->tshFormulario);
             type(frm->header().dbeQtConv, QStringLiteral("120"));
         },
         [&] { ui().expectQuestion(qtConv, mrYes).expectChoice(eventos::client::mrFirstCaption); }},
        {"another user's change",
         [this] {
             editFirstLineOfBudget1(11);
             SecondClient other(server_->port());
             other.load(QStringLiteral("0000000001"));
             ASSERT_TRUE(other.items().locate(QStringLiteral("NRITEMORCEVE"), {"0000000001"}));
             write(other.items(), {{"QTITEMORCEVE", 99.0}});
             other.items().post();
             other.confirm();
         },
         [this] { ui().expectError(kConflict); }},
    };
    for (const auto& c : cases) {
        if (list().isEditing()) {
            ui().expectQuestion(kCanc, mrYes);
            showPage(frm->tshFormulario);
            cancel();
            ui().verify();
        }
        showPage(frm->tshFolhaDados);
        c.prepare();
        ui().clearShown();
        const int busyBefore = ui().busyOnCount();
        c.script();
        confirm();
        ui().verify();
        EXPECT_GT(ui().busyOnCount(), busyBefore) << c.name;
        ASSERT_FALSE(ui().shown().isEmpty()) << c.name;
        for (const auto& shown : ui().shown())
            EXPECT_FALSE(shown.busy) << c.name << ": " << shown.text.toStdString();
        EXPECT_EQ(0, ui().busyDepth()) << c.name;
    }
}

// After a confirmation refused because another user changed the budget, the
// general cancel shows the budget as the server holds it now: the header and
// its lines alike, on the same budget of the list.
TEST_F(KeepingTest, ACancelAfterAConflictShowsTheBudgetAsTheServerHoldsIt) {
    editFirstLineOfBudget1(11);
    showPage(frm->tshFormulario);
    type(frm->header().dbeTitulo, QStringLiteral("Meu titulo"));

    SecondClient other(server_->port());
    other.load(QStringLiteral("0000000001"));
    write(other.header(),
          {{"DSTITUORCEVE", QStringLiteral("Casamento na praia")}, {"QTCONVORCEVE", 180.0}});
    other.header().post();
    ASSERT_TRUE(other.items().locate(QStringLiteral("NRITEMORCEVE"), {"0000000001"}));
    write(other.items(), {{"QTITEMORCEVE", 99.0}});
    other.items().post();
    other.confirm();

    State whileRead = State::Browse;
    ui().expectError(kConflict, [&] { whileRead = list().state(); });
    confirm();
    ui().verify();
    // The message is read with the budget in editing again, Cancelar at hand.
    EXPECT_EQ(State::Edit, whileRead);
    ui().clearShown();
    ui().expectQuestion(kCanc, mrYes);
    cancel();
    ui().verify();
    expectNoErrors();
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("Casamento na praia"), current("DSTITUORCEVE"));
    EXPECT_EQ(QStringLiteral("180"), current("QTCONVORCEVE"));
    showPage(frm->tshFormulario);
    EXPECT_EQ(QStringLiteral("Casamento na praia"), frm->header().dbeTitulo->text());
    EXPECT_EQ(QStringLiteral("180"), frm->header().dbeQtConv->text());
    showPage(frm->items().tshItens);
    items().first();
    EXPECT_EQ(99.0, items().fieldByName("QTITEMORCEVE").asFloat());
}

// A reads the list; B stores a new product line on that budget; A deletes the
// budget: refused with the conflict message, B's line stays, and A's list
// stays on the budget.
TEST_F(KeepingTest, DeletingABudgetWhoseLinesAnotherUserAddedIsRefused) {
    goTo("0000000001");
    showPage(frm->tshFormulario);
    SecondClient other(server_->port());
    other.load(QStringLiteral("0000000001"));
    other.items().append();
    write(other.items(),
          merged(productLine("0000000009", 7, 2, 35, "001"), {{"NRORCAEVENTO", "0000000001"}}));
    other.items().post();
    other.confirm();
    ASSERT_EQ(4, count("ITEMORCAEVENTO", QStringLiteral("0000000001")));

    ui().expectQuestion(kExcl, mrYes).expectError(kConflict);
    remove();
    ui().verify();
    EXPECT_EQ(1, count("ORCAEVENTO", QStringLiteral("0000000001")));
    EXPECT_EQ(4, count("ITEMORCAEVENTO", QStringLiteral("0000000001")));
    EXPECT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    EXPECT_EQ(0, pendingChanges());
}

// --- the grids' cursor across a fetch of the budget ---------------------------------------

namespace {

// A line's key as the server tells the lines of a budget apart.
QString lineKeyText(const DataSet& set, const QStringList& keyFields, int row) {
    QStringList parts;
    for (const QString& f : keyFields)
        parts << set.valueAt(row, set.fieldByName(f).index()).toString().trimmed();
    return parts.join(QLatin1Char('/'));
}
QStringList lineKeys(const DataSet& set, const QStringList& keyFields) {
    QStringList out;
    for (int r = 0; r < set.rowCount(); ++r)
        out << lineKeyText(set, keyFields, r);
    return out;
}
QString currentLineKey(const DataSet& set, const QStringList& keyFields) {
    return set.recNo() < 0 ? QString() : lineKeyText(set, keyFields, set.recNo());
}
// The same keys of the lines the database holds for a budget of branch 0001.
QStringList storedLineKeys(const char* table, const QStringList& keyFields, const QString& nr) {
    QStringList out;
    for (const QVariantList& r :
         rows(QStringLiteral("SELECT %1 FROM %2 WHERE CDFILIAL = '0001' AND NRORCAEVENTO = ?")
                  .arg(keyFields.join(QStringLiteral(", ")), QString::fromLatin1(table)),
              {nr})) {
        QStringList parts;
        for (const QVariant& v : r)
            parts << v.toString().trimmed();
        out << parts.join(QLatin1Char('/'));
    }
    out.sort();
    return out;
}
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

struct LinePage {
    const char* name;
    std::function<QWidget*(TfrmLancPadrao&)> page;
    std::function<eventos::widgets::TDBGrid*(TfrmLancPadrao&)> grid;
    std::function<DataSet&(TfrmLancPadrao&)> set;
    QStringList keys;
    const char* table;
};

const LinePage kItensPage{"product lines", [](auto& f) { return f.items().tshItens; },
                          [](auto& f) { return f.items().dbgItensOrca; },
                          [](auto& f) -> DataSet& { return f.items().cdsItemOrca; },
                          {QStringLiteral("NRITEMORCEVE")}, "ITEMORCAEVENTO"};
const LinePage kMaoObraPage{"labour lines", [](auto& f) { return f.labour().tshMaoObra; },
                            [](auto& f) { return f.labour().dbgMaoObra; },
                            [](auto& f) -> DataSet& { return f.labour().cdsMaoObra; },
                            {QStringLiteral("NRTURNO"), QStringLiteral("CDPRODUTO")},
                            "MAOOBRAORCAEVE"};
const LinePage kDadosAdicPage{"hall lines", [](auto& f) { return f.halls().tshDadosAdic; },
                              [](auto& f) { return f.halls().dbgSalao; },
                              [](auto& f) -> DataSet& { return f.halls().cdsSalao; },
                              {QStringLiteral("CDSALAOEVEN")}, "SALAOORCAEVE"};

class CursorTest : public SavingTest {
  protected:
    // Budget 0000000001 on the page, the user gone down its grid to the line.
    void standOn(const LinePage& p, int line) {
        showPage(frm->tshFolhaDados);
        goTo("0000000001");
        showPage(p.page(*frm));
        auto* grid = p.grid(*frm);
        moveFocusTo(grid);
        activate();
        for (int i = 0; i < line; ++i)
            QTest::keyClick(grid, Qt::Key_Down);
        ASSERT_EQ(line, p.set(*frm).recNo()) << p.name;
        ASSERT_EQ(line, grid->currentIndex().row()) << p.name;
    }
    // The grid shows the line as current, and so does its set.
    ::testing::AssertionResult standsOn(const LinePage& p, const QString& key) {
        const DataSet& set = p.set(*frm);
        const QString at = currentLineKey(set, p.keys);
        const int row = lineKeys(set, p.keys).indexOf(key);
        const int gridRow = p.grid(*frm)->currentIndex().row();
        if (at == key && gridRow == row)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << p.name << ": expected on " << key.toStdString() << " (row " << row
               << "), the set is on " << at.toStdString() << ", the grid on row " << gridRow;
    }
};

} // namespace

// The user stands on a line and asks to delete it: "Não" fetches the budget
// again and F5 does too, each time with the grid still on that line, so that
// the next delete removes the line the user chose and no other; after it the
// grid stands on the line that took its place (the one before, for the last).
// Showing another page and coming back leaves the grid where it was as well.
TEST_F(CursorTest, FetchingTheBudgetAgainKeepsEachGridOnItsLine) {
    const QString nr = QStringLiteral("0000000001");
    struct {
        LinePage p;
        int line;
        std::function<void()> remove; // the screen's delete command
    } cases[] = {
        // Ctrl+Del in the product grid is the screen's Excluir.
        {kItensPage, 1,
         [this] {
             QTest::keyClick(frm->items().dbgItensOrca, Qt::Key_Delete, Qt::ControlModifier);
         }},
        {kMaoObraPage, 1, [this] { remove(); }},
        {kDadosAdicPage, 1, [this] { remove(); }},
    };
    for (const auto& c : cases) {
        const LinePage& p = c.p;
        standOn(p, c.line);
        if (HasFatalFailure())
            return;
        const QStringList before = lineKeys(p.set(*frm), p.keys);
        const QString chosen = before.at(c.line);

        ui().expectQuestion(kExcl, mrNo);
        c.remove();
        ui().verify();
        EXPECT_TRUE(standsOn(p, chosen)) << "after No";

        QTest::keyClick(p.grid(*frm), Qt::Key_F5);
        EXPECT_TRUE(standsOn(p, chosen)) << "after F5";

        showPage(frm->tshFormulario);
        showPage(p.page(*frm));
        EXPECT_TRUE(standsOn(p, chosen)) << "after another page";

        ui().expectQuestion(kExcl, mrYes);
        c.remove();
        ui().verify();
        expectNoErrors();
        QStringList after = before;
        after.removeAt(c.line);
        auto text = [](const QStringList& keys) { return keys.join(' ').toStdString(); };
        EXPECT_EQ(text(sorted(after)), text(storedLineKeys(p.table, p.keys, nr))) << p.name;
        EXPECT_EQ(text(after), text(lineKeys(p.set(*frm), p.keys))) << p.name;
        const QString neighbour = before.value(c.line + 1, before.value(c.line - 1));
        EXPECT_TRUE(standsOn(p, neighbour)) << "after the deletion";
        EXPECT_EQ(0, pendingChanges()) << p.name;
    }
}

// A line another user removed meanwhile: F5 puts the grid on the line that
// took its place, or on the one before when it was the last; another budget
// starts on its first line.
TEST_F(CursorTest, FetchingTheBudgetAgainFindsTheNeighbourOfALineGone) {
    struct {
        const char* numero;
        int line;      // where the user stands, of three lines
        int neighbour; // where the grid is after the line is gone
    } cases[] = {{"0000000021", 1, 2}, {"0000000022", 2, 1}};
    for (const auto& c : cases) {
        const QString nr = QString::fromLatin1(c.numero);
        StoredBudget b;
        b.numero = nr;
        b.titulo = QStringLiteral("Três linhas");
        for (int n = 1; n <= 3; ++n)
            b.itens.append({LiveServer::productCode(n), double(n), 5.0 * n, 0, 0, "001", ""});
        server_->store(b);
        showPage(frm->tshFolhaDados);
        frm->sbtVerificar->trigger();
        goTo(c.numero);
        showPage(frm->items().tshItens);
        moveFocusTo(frm->items().dbgItensOrca);
        activate();
        for (int i = 0; i < c.line; ++i)
            QTest::keyClick(frm->items().dbgItensOrca, Qt::Key_Down);
        const LinePage& p = kItensPage;
        const QStringList before = lineKeys(items(), p.keys);
        ASSERT_EQ(3, before.size()) << c.numero;
        ASSERT_TRUE(standsOn(p, before.at(c.line))) << c.numero;

        server_->exec(QStringLiteral("DELETE FROM ITEMORCAEVENTO WHERE CDFILIAL = '0001' AND "
                                     "NRORCAEVENTO = ? AND NRITEMORCEVE = ?"),
                      {nr, before.at(c.line)});
        QTest::keyClick(p.grid(*frm), Qt::Key_F5);
        expectNoErrors();
        ASSERT_EQ(2, items().recordCount()) << c.numero;
        EXPECT_TRUE(standsOn(p, before.at(c.neighbour))) << c.numero;
    }

    showPage(frm->tshFolhaDados);
    goTo("0000000001");
    showPage(frm->items().tshItens);
    EXPECT_EQ(0, items().recNo());
}
