// The price bases of a live screen: leaving a changed base re-prices an
// existing budget's lines at once, lists what has no price on ORE00610, and
// either re-prices every line or none.
#include "tests/screen/loading_screen_support.h"

#include "platform/client/abort.h"

using namespace eventos::testing;
using eventos::dataset::State;
using eventos::screen::unit;

namespace {

const char* const kPrecoZero = "Existem produtos fora da data de validade ou sem valor cadastrado "
                               "na tabela de preço base informada.";
const char* const kMObraZero = "Existe mão de obra fora da data de validade ou sem valor "
                               "cadastrado na tabela de preço base informada.";

// What ORE00610 received.
struct Listed {
    QStringList rows; // "CDARVPROD NMPRODUTO"
    QString message;
    bool called = false;
};

class RepricingTest : public LiveScreenTest {
  protected:
    void SetUp() override {
        LiveScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // Base 03: products 1, 3 and 4 priced; 2 and 5 not in it. Base 01:
        // labour 1 priced, labour 2 not.
        server_->exec(QStringLiteral("INSERT INTO PRECOBASE VALUES ('03', 'Tabela de verão')"));
        const struct {
            const char* base;
            QString product;
            double price;
        } prices[] = {{"03", LiveServer::productCode(1), 15},
                      {"03", LiveServer::productCode(3), 22.5},
                      {"03", LiveServer::productCode(4), 9},
                      {"01", LiveServer::labourCode(1), 90}};
        for (const auto& p : prices)
            server_->exec(QStringLiteral("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, "
                                         "DTINIVIGPRECO, QTCONVINIPRECO, VRITEPREBASE) VALUES (?, "
                                         "?, '2000-01-01', 0, ?)"),
                          {QString::fromLatin1(p.base), p.product, p.price});
        openBranch(QStringLiteral("1"));
        ASSERT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    }
    DataSet& items() { return frm->items().cdsItemOrca; }
    DataSet& labour() { return frm->labour().cdsMaoObra; }
    eventos::screen::HeaderPart& h() { return frm->header(); }

    void typeInto(QLineEdit* edit, const QString& typed) {
        moveFocusTo(edit);
        edit->selectAll();
        QTest::keyClicks(edit, typed);
    }
    // ORE00610 as the test plays it: records the list it is handed.
    void expectList(Listed& out) {
        ui().expectLoadBPL(QStringLiteral("ORE00610"), [&out, this](const QVariantList& p) {
            out.called = true;
            ASSERT_EQ(2, p.size());
            const auto* set =
                reinterpret_cast<const DataSet*>(static_cast<quintptr>(p.at(0).toULongLong()));
            ASSERT_EQ(&frm->header().cdsPrecoZero == set || &frm->header().cdsMaoObraZero == set,
                      true);
            for (int r = 0; r < set->rowCount(); ++r)
                out.rows << set->valueAt(r, 0).toString() + QLatin1Char(' ') +
                                set->valueAt(r, 1).toString();
            out.message = p.at(1).toString();
            EXPECT_TRUE(ui().busy()) << "the list is shown under the busy indicator";
        });
    }
    QList<double> column(DataSet& set, const char* field) {
        QList<double> out;
        const int f = set.fieldByName(QString::fromLatin1(field)).index();
        for (int r = 0; r < set.rowCount(); ++r)
            out << set.valueAt(r, f).toDouble();
        return out;
    }
    // A product line typed since the last confirmation (as the line's own
    // checks accepted it under the budget's base).
    void addLine(int product, double price) {
        DataSet& it = items();
        auto check = std::exchange(it.beforePost, nullptr);
        it.append();
        auto put = [&it](const char* f, const QVariant& v) {
            it.fieldByName(QString::fromLatin1(f)).setValue(v);
        };
        put("CDFILIAL", QStringLiteral("0001"));
        put("NRORCAEVENTO", QStringLiteral("0000000001"));
        put("NRSEQORCAEVE", QStringLiteral("00"));
        put("CDPRODUTO", LiveServer::productCode(product));
        put("CDARVPROD", LiveServer::productTree(product));
        put("NMPRODUTO", QStringLiteral("Produto %1").arg(product));
        put("QTITEMORCEVE", 1.0);
        put("VRITEMORCEVE", price);
        it.post();
        it.beforePost = std::move(check);
    }
    // The line check as the items part runs it: a product the base lacks is refused.
    void refuseEveryLine() {
        items().beforePost = [](DataSet&) {
            eventos::client::MensErro(QStringLiteral("Produto não cadastrado."));
        };
        items().afterPost = [this](DataSet&) { ++linePosts_; };
    }
    int linePosts_ = 0;
};

} // namespace

TEST_F(RepricingTest, ANewProductBaseRepricesEveryLineAndListsWhatHasNoPrice) {
    showPage(frm->items().tshItens);
    ASSERT_EQ((QList<double>{12.345, 1.005, 20}), column(items(), "VRITEMORCEVE"));
    refuseEveryLine();
    Listed listed;
    expectList(listed);
    typeInto(h().dbePrecoBase, QStringLiteral("3"));
    moveFocusTo(frm->items().dbgItensOrca);
    ui().verify();
    EXPECT_EQ(QStringLiteral("03"), current("CDPRECOBASE"));
    EXPECT_EQ(QStringLiteral("Tabela de verão"), h().edtPrecoBase->text());
    // Product 2 has no price in base 03: its line gets 0 and is listed.
    EXPECT_EQ((QList<double>{15, 0, 22.5}), column(items(), "VRITEMORCEVE"));
    EXPECT_EQ((QList<double>{150, -0.5, 35}), column(items(), "ValorTotal"));
    EXPECT_EQ(QStringList{QStringLiteral("1.01.0002 Produto 2")}, listed.rows);
    EXPECT_EQ(QString::fromUtf8(kPrecoZero), listed.message);
    // Written past the line checks, which are back afterwards.
    EXPECT_EQ(0, linePosts_);
    EXPECT_TRUE(static_cast<bool>(items().beforePost));
    EXPECT_FALSE(items().controlsDisabled());
    EXPECT_EQ(0, ui().busyDepth());
    EXPECT_TRUE(h().cdsPrecoZero.isEmpty());
    EXPECT_EQ(State::Edit, list().state());
    EXPECT_EQ(3, items().changeCount());
}

// One rule for every line, stored or not: the new base's price, or 0 and listed.
TEST_F(RepricingTest, LinesNotStoredYetTakeTheNewBasesPriceOrAreListed) {
    showPage(frm->items().tshItens);
    addLine(4, 7);
    addLine(5, 8);
    ASSERT_EQ(5, items().recordCount());
    Listed listed;
    expectList(listed);
    typeInto(h().dbePrecoBase, QStringLiteral("3"));
    moveFocusTo(frm->items().dbgItensOrca);
    ui().verify();
    // Product 4 is priced in base 03; product 5 is not in it: 0, as the
    // stored product 2, and listed as it is.
    EXPECT_EQ((QList<double>{15, 0, 22.5, 9, 0}), column(items(), "VRITEMORCEVE"));
    EXPECT_EQ(
        (QStringList{QStringLiteral("1.01.0002 Produto 2"), QStringLiteral("1.01.0005 Produto 5")}),
        listed.rows);
}

TEST_F(RepricingTest, AFailedRepricingChangesNoLine) {
    showPage(frm->items().tshItens);
    refuseEveryLine();
    const QList<double> before = column(items(), "VRITEMORCEVE");
    // ORE00610 cannot be opened: the re-pricing stops before any line changes.
    ui().expectLoadBPL(QStringLiteral("ORE00610"), [](const QVariantList&) {
        eventos::client::MensErro(QStringLiteral("A tela ORE00610 não está disponível."));
    });
    ui().expectError("A tela ORE00610 não está disponível.");
    typeInto(h().dbePrecoBase, QStringLiteral("3"));
    moveFocusTo(frm->items().dbgItensOrca);
    ui().verify();
    EXPECT_EQ(before, column(items(), "VRITEMORCEVE"));
    EXPECT_EQ(0, items().changeCount());
    EXPECT_EQ(h().dbePrecoBase, QApplication::focusWidget());
    EXPECT_EQ(0, ui().busyDepth());
    EXPECT_FALSE(items().controlsDisabled());
    EXPECT_TRUE(h().cdsPrecoZero.isEmpty());
    EXPECT_TRUE(static_cast<bool>(items().beforePost));
    // Back in the edit, leaving it again tries again.
    Listed listed;
    expectList(listed);
    moveFocusTo(frm->items().dbgItensOrca);
    ui().verify();
    EXPECT_EQ((QList<double>{15, 0, 22.5}), column(items(), "VRITEMORCEVE"));
}

// What does not re-price: the same base retyped, a new budget, an empty base.
TEST_F(RepricingTest, OnlyAnotherBaseOfAStoredBudgetReprices) {
    showPage(frm->items().tshItens);
    const QList<double> before = column(items(), "VRITEMORCEVE");
    int busy = ui().busyOnCount();
    // "1" over "01" is the same base once padded.
    typeInto(h().dbePrecoBase, QStringLiteral("1"));
    moveFocusTo(frm->items().dbgItensOrca);
    EXPECT_EQ(QStringLiteral("01"), h().dbePrecoBase->text());
    EXPECT_EQ(State::Edit, list().state());
    EXPECT_EQ(busy, ui().busyOnCount());
    EXPECT_EQ(before, column(items(), "VRITEMORCEVE"));
    // Entering the labour base and leaving it unchanged.
    showPage(frm->labour().tshMaoObra);
    busy = ui().busyOnCount();
    moveFocusTo(h().dbePreBase);
    moveFocusTo(frm->labour().dbgMaoObra);
    EXPECT_EQ(busy, ui().busyOnCount());
    list().cancel();

    // A new budget is never re-priced.
    showPage(frm->tshFormulario);
    frm->sbtIncluir->trigger();
    ASSERT_EQ(State::Insert, list().state());
    showPage(frm->items().tshItens);
    busy = ui().busyOnCount();
    typeInto(h().dbePrecoBase, QStringLiteral("3"));
    moveFocusTo(frm->items().dbgItensOrca);
    EXPECT_EQ(QStringLiteral("03"), current("CDPRECOBASE"));
    EXPECT_EQ(busy, ui().busyOnCount());
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
}

TEST_F(RepricingTest, EmptyingTheBaseInCostModeRepricesNothing) {
    openBranch(QStringLiteral("2"));
    showPage(frm->items().tshItens);
    const int busy = ui().busyOnCount();
    list().edit();
    unit().stPrecoBase = QStringLiteral("01");
    list().fieldByName(QStringLiteral("CDPRECOBASE")).clear();
    ASSERT_TRUE(h().dbePrecoBase->text().isEmpty());
    h().dbePrecoBaseExit();
    EXPECT_EQ(busy, ui().busyOnCount());
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
}

TEST_F(RepricingTest, APickWithTheFocusElsewhereRepricesAtOnceAndInTheEditWhenLeft) {
    showPage(frm->items().tshItens);
    moveFocusTo(frm->items().dbgItensOrca);
    Listed listed;
    ui().expectPick([](DataSet& s) { return s.fieldByName("CDPRECOBASE").asString() == "03"; });
    expectList(listed);
    ASSERT_TRUE(h().btnPrecoBase->pesquisar());
    ui().verify();
    EXPECT_EQ((QList<double>{15, 0, 22.5}), column(items(), "VRITEMORCEVE"));
    list().cancel();
    items().cancelUpdates();

    // Picked with F9 from the edit: judged when the edit is left.
    moveFocusTo(h().dbePrecoBase);
    ui().expectPick([](DataSet& s) { return s.fieldByName("CDPRECOBASE").asString() == "03"; });
    ASSERT_TRUE(h().btnPrecoBase->pesquisar());
    ui().verify();
    EXPECT_EQ((QList<double>{12.345, 1.005, 20}), column(items(), "VRITEMORCEVE"));
    Listed again;
    expectList(again);
    moveFocusTo(frm->items().dbgItensOrca);
    ui().verify();
    EXPECT_EQ((QList<double>{15, 0, 22.5}), column(items(), "VRITEMORCEVE"));
}

// The labour charged values written by the re-pricing stay: the labour
// line's own post would take them from what was typed in the grid.
TEST_F(RepricingTest, ANewLabourBaseRepricesTheLabourLinesAndTheValuesStay) {
    showPage(frm->labour().tshMaoObra);
    ASSERT_EQ((QList<double>{80.125, 0.006}), column(labour(), "VRCOBRMOBRA"));
    labour().beforePost = [](DataSet& s) {
        s.fieldByName(QStringLiteral("VRCOBRMOBRA")).setAsFloat(0);
    };
    Listed listed;
    expectList(listed);
    typeInto(h().dbePreBase, QStringLiteral("1"));
    moveFocusTo(frm->labour().dbgMaoObra);
    ui().verify();
    EXPECT_EQ(QStringLiteral("01"), current("CDPREBAMOBRA"));
    EXPECT_EQ(QStringLiteral("Tabela padrão"), h().edtPreBase->text());
    EXPECT_EQ((QList<double>{90, 0}), column(labour(), "VRCOBRMOBRA"));
    EXPECT_EQ(QStringList{QStringLiteral("9.01.0002 Garçom 2")}, listed.rows);
    EXPECT_EQ(QString::fromUtf8(kMObraZero), listed.message);
    EXPECT_TRUE(h().cdsMaoObraZero.isEmpty());
    // The labour work copy follows.
    EXPECT_EQ((QList<double>{90, 0}), column(frm->labour().cdsMaoObraAux, "VRCOBRMOBRA"));
}

// The one rule for the labour side too: a labour line typed since the last
// confirmation whose labour the new base lacks gets 0 and is listed, as the
// stored labour 2 is.
TEST_F(RepricingTest, ALabourLineNotStoredYetWithoutAPriceInTheNewBaseGets0AndIsListed) {
    showPage(frm->labour().tshMaoObra);
    DataSet& mo = labour();
    const auto check = std::exchange(mo.beforePost, nullptr);
    mo.append();
    for (const auto& [f, v] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"CDFILIAL", QStringLiteral("0001")},
             {"NRORCAEVENTO", QStringLiteral("0000000001")},
             {"NRSEQORCAEVE", QStringLiteral("00")},
             {"NRTURNO", QStringLiteral("01")},
             {"CDPRODUTO", LiveServer::labourCode(3)},
             {"CDARVPROD", QStringLiteral("9.01.0003")},
             {"NMPRODUTO", QStringLiteral("Garçom 3")},
             {"QTPRODMOBRA", 2.0},
             {"VRCOBRMOBRA", 50.0}})
        mo.fieldByName(QString::fromLatin1(f)).setValue(v);
    mo.post();
    mo.beforePost = check;
    Listed listed;
    expectList(listed);
    typeInto(h().dbePreBase, QStringLiteral("1"));
    moveFocusTo(frm->labour().dbgMaoObra);
    ui().verify();
    EXPECT_EQ((QList<double>{90, 0, 0}), column(labour(), "VRCOBRMOBRA"));
    EXPECT_EQ((QStringList{QStringLiteral("9.01.0002 Garçom 2"), QStringLiteral("9.01.0003 Garçom 3")}),
              listed.rows);
}

// Budget 1 on base 03 with its first line as the user left it there: product 1
// at 5 %, 2,5 x 93,50, discount 11,6875. Base 01 prices product 1 at 110,00
// (products 2 and 3 not at all). Whichever way the base is confirmed, every
// line ends as its own check would leave it under base 01.
TEST_F(RepricingTest, ANewBaseConfirmedFromTheEditOrAfterLeavingItRepricesPriceAndDiscount) {
    struct Case {
        const char* road;
        bool leaveFirst; // Tab out of the edit before F10
    } cases[] = {{"Tab, then F10", true}, {"F10 with the focus in Preço Base", false}};
    for (const Case& c : cases) {
        server_->exec(QStringLiteral("UPDATE PRODUTO SET VRPEDESCPRODORC = 5 WHERE CDPRODUTO = ?"),
                      {LiveServer::productCode(1)});
        server_->exec(QStringLiteral("DELETE FROM ITEMPRECOBASE WHERE CDPRECOBASE = '01' AND "
                                     "CDPRODUTO = ?"),
                      {LiveServer::productCode(1)});
        server_->exec(QStringLiteral("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, "
                                     "DTINIVIGPRECO, QTCONVINIPRECO, VRITEPREBASE) VALUES ('01', "
                                     "?, '2000-01-01', 0, 110)"),
                      {LiveServer::productCode(1)});
        server_->exec(QStringLiteral("UPDATE ORCAEVENTO SET CDPRECOBASE = '03' WHERE "
                                     "NRORCAEVENTO = '0000000001'"));
        server_->exec(QStringLiteral(
            "UPDATE ITEMORCAEVENTO SET QTITEMORCEVE = 2.5, VRITEMORCEVE = 93.5, VRDESCITOREV = "
            "11.6875 WHERE NRORCAEVENTO = '0000000001' AND NRITEMORCEVE = '0000000001'"));
        frm->sbtVerificarClick();
        showPage(frm->items().tshItens);
        ASSERT_EQ(QStringLiteral("03"), current("CDPRECOBASE")) << c.road;
        Listed listed;
        expectList(listed);
        typeInto(h().dbePrecoBase, QStringLiteral("1"));
        if (c.leaveFirst)
            moveFocusTo(frm->items().dbgItensOrca);
        frm->sbtConfirmar->trigger();
        ui().verify();
        EXPECT_TRUE(listed.called) << c.road;
        EXPECT_EQ((QStringList{QStringLiteral("1.01.0002 Produto 2"),
                               QStringLiteral("1.01.0003 Produto 3")}),
                  listed.rows)
            << c.road;
        EXPECT_EQ(State::Browse, list().state()) << c.road;
        const auto stored = storedRows(QStringLiteral(
            "SELECT I.VRITEMORCEVE, I.VRDESCITOREV, O.CDPRECOBASE FROM ITEMORCAEVENTO I JOIN "
            "ORCAEVENTO O ON O.CDFILIAL = I.CDFILIAL AND O.NRORCAEVENTO = I.NRORCAEVENTO AND "
            "O.NRSEQORCAEVE = I.NRSEQORCAEVE WHERE I.NRORCAEVENTO = '0000000001' ORDER BY "
            "I.NRITEMORCEVE"));
        ASSERT_EQ(3, stored.size()) << c.road;
        EXPECT_EQ(QStringLiteral("01"), stored[0][2].toString().trimmed()) << c.road;
        //                 price  discount
        const double expected[3][2] = {{110, 13.75}, {0, 0.5}, {0, 0}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(expected[i][0], stored[i][0].toDouble()) << c.road << " line " << i;
            EXPECT_DOUBLE_EQ(expected[i][1], stored[i][1].toDouble()) << c.road << " line " << i;
        }
        // The screen shows the line as stored: 2,5 x 110,00 - 13,75.
        EXPECT_DOUBLE_EQ(261.25, column(items(), "ValorTotal").value(0)) << c.road;
    }
}
