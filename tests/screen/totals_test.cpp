// The totals panel: sums over the work copies with every line rounded to
// cents, the hall total, the header's hall value and discount; and the panel
// of a live screen.
#include "screen/data/budget_sets.h"
#include "screen/items/totals.h"
#include "tests/screen/loading_screen_support.h"

#include <functional>
#include <utility>

using namespace eventos::testing;
using eventos::screen::BudgetSets;
using eventos::screen::BudgetTotals;
using eventos::screen::filtroChaveOrcamento;
using eventos::screen::SomaTotais;
using eventos::screen::unit;

namespace {

// The values are QVariant so that a case can leave a field null; a null quantity or price makes
// the line count as zero.
struct Line {
    const char* numero; // budget of the line
    QVariant qt, vr, desc, acre;
};
struct Labour {
    const char* numero;
    QVariant qt, vr;
};

// Posts the rows into the main sets and then hands them to the three work copies, because
// SomaTotais is given the copies. The copies come last, once every row is posted, so that no row
// is missing from them.
void fill(BudgetSets& s, const QList<Line>& lines, const QList<Labour>& labour,
          const QList<double>& halls) {
    s.createEmptyAtCreation();
    int n = 0;
    for (const Line& l : lines) {
        s.cdsItemOrca.append();
        s.cdsItemOrca.fieldByName("CDFILIAL").setAsString("0001");
        s.cdsItemOrca.fieldByName("NRORCAEVENTO").setAsString(QString::fromLatin1(l.numero));
        s.cdsItemOrca.fieldByName("NRSEQORCAEVE").setAsString("00");
        // The item number counts on across budgets, so two lines in one case do not share a key
        // even when their budget is the same.
        s.cdsItemOrca.fieldByName("NRITEMORCEVE").setAsString(QString::number(++n));
        s.cdsItemOrca.fieldByName("QTITEMORCEVE").setValue(l.qt);
        s.cdsItemOrca.fieldByName("VRITEMORCEVE").setValue(l.vr);
        s.cdsItemOrca.fieldByName("VRDESCITOREV").setValue(l.desc);
        s.cdsItemOrca.fieldByName("VRACREITOREV").setValue(l.acre);
        s.cdsItemOrca.post();
    }
    for (const Labour& l : labour) {
        s.cdsMaoObra.append();
        s.cdsMaoObra.fieldByName("CDFILIAL").setAsString("0001");
        s.cdsMaoObra.fieldByName("NRORCAEVENTO").setAsString(QString::fromLatin1(l.numero));
        s.cdsMaoObra.fieldByName("NRSEQORCAEVE").setAsString("00");
        s.cdsMaoObra.fieldByName("QTPRODMOBRA").setValue(l.qt);
        s.cdsMaoObra.fieldByName("VRCOBRMOBRA").setValue(l.vr);
        s.cdsMaoObra.post();
    }
    for (double v : halls) {
        // Halls get no budget key here, just a value, which is why the hall copy below is left
        // without the key filter: it would drop them.
        s.cdsSalao.append();
        s.cdsSalao.fieldByName("VRCOBRSALAO").setAsFloat(v);
        s.cdsSalao.post();
    }
    // The key is that of budget 0000000001, the one on the screen in these cases. Lines given to
    // 0000000002 reach the copies too but are filtered out, so "só o orçamento na tela" adds up to
    // 10, without the 99 and the 40.
    const QString key = filtroChaveOrcamento("0001", "0000000001", "00");
    s.cdsItemOrcaAux.copyFrom(s.cdsItemOrca);
    s.cdsItemOrcaAux.setFilter(key);
    s.cdsItemOrcaAux.setFiltered(true);
    s.cdsMaoObraAux.copyFrom(s.cdsMaoObra);
    s.cdsMaoObraAux.setFilter(key);
    s.cdsMaoObraAux.setFiltered(true);
    s.cdsSalaoAux.copyFrom(s.cdsSalao);
}

} // namespace

TEST(Totals, SumsRoundEveryLineAndKeepTheHeaderValuesToTheNetTotal) {
    const QVariant none;
    struct Case {
        const char* what;
        QList<Line> lines;
        QList<Labour> labour;
        QList<double> halls;
        // The hall value and the discount of the budget header. They change the net total and
        // leave the three partial sums alone: with 120 as hall value and no rows, salao stays 0
        // and liquido is 120.
        double vrSalao, vrDesc;
        // In "tudo" the items are 10 x 12.35 + (1.5 x 20 + 1.25) = 154.75. Labour multiplies
        // before it rounds: 2 x 80.125 = 160.25, plus 0.01, is 160.26; a price rounded first would
        // give 160.27. The net is 154.75 + 160.26 + 750.50 + 100 less a discount of 10.005 that
        // counts as 10.01, so 1155.50.
        BudgetTotals expected;
    } cases[] = {
        {"nada", {}, {}, {}, 0, 0, {0, 0, 0, 0}},
        {"mão de obra por linha",
         {},
         {{"0000000001", 1.0, 0.006}, {"0000000001", 1.0, 0.006}},
         {},
         0,
         0,
         {0, 0.02, 0, 0.02}},
        {"itens por linha",
         {{"0000000001", 1.0, 0.005, 0.0, 0.0}, {"0000000001", 1.0, 0.005, 0.0, 0.0}},
         {},
         {},
         0,
         0,
         {0.02, 0, 0, 0.02}},
        {"preço unitário arredondado antes",
         {{"0000000001", 3.0, 1.005, 0.5, 0.0}},
         {},
         {},
         0,
         0,
         {2.53, 0, 0, 2.53}},
        {"vazios contam zero",
         {{"0000000001", none, 10.0, none, none}},
         {{"0000000001", none, 5.0}, {"0000000001", 2.0, none}},
         {},
         0,
         0,
         {0, 0, 0, 0}},
        {"desconto só no líquido",
         {{"0000000001", 2.0, 10.0, 0.0, 0.0}},
         {},
         {},
         0,
         3.335,
         {20, 0, 0, 16.66}},
        {"valor de salão do cabeçalho só no líquido", {}, {}, {}, 120, 0, {0, 0, 0, 120}},
        {"salões somados", {}, {}, {500, 250.5}, 0, 0, {0, 0, 750.5, 750.5}},
        {"só o orçamento na tela",
         {{"0000000001", 1.0, 10.0, 0.0, 0.0}, {"0000000002", 1.0, 99.0, 0.0, 0.0}},
         {{"0000000002", 1.0, 40.0}},
         {},
         0,
         0,
         {10, 0, 0, 10}},
        {"tudo",
         {{"0000000001", 10.0, 12.345, 0.0, 0.0}, {"0000000001", 1.5, 20.0, 0.0, 1.25}},
         {{"0000000001", 2.0, 80.125}, {"0000000001", 1.0, 0.006}},
         {500, 250.5},
         100,
         10.005,
         {154.75, 160.26, 750.5, 1155.5}},
    };
    for (const Case& c : cases) {
        // New sets for each case, so that no rows or filters carry over from the case before.
        BudgetSets s;
        fill(s, c.lines, c.labour, c.halls);
        const BudgetTotals t =
            SomaTotais(s.cdsItemOrcaAux, s.cdsMaoObraAux, s.cdsSalaoAux, c.vrSalao, c.vrDesc);
        EXPECT_NEAR(c.expected.itens, t.itens, 1e-9) << c.what;
        EXPECT_NEAR(c.expected.maoObra, t.maoObra, 1e-9) << c.what;
        EXPECT_NEAR(c.expected.salao, t.salao, 1e-9) << c.what;
        // In "desconto só no líquido" 20 less 3.335 must give 16.66: the discount counts as 3.34.
        // Rounding 16.665 up at the end would show 16.67.
        EXPECT_NEAR(c.expected.liquido, t.liquido, 1e-9) << c.what;
    }
}

TEST(Totals, TheKeyFilterQuotesItsTexts) {
    EXPECT_EQ(QStringLiteral("CDFILIAL = '0001' AND NRORCAEVENTO = '0000000007' AND "
                             "NRSEQORCAEVE = '00'"),
              filtroChaveOrcamento("0001", "0000000007", "00"));
    // A quote in a value cannot end the text early.
    BudgetSets s;
    s.createEmptyAtCreation();
    s.cdsMaoObraAux.setFilter(filtroChaveOrcamento("0'1", "x' OR '1'='1", "00"));
    s.cdsMaoObraAux.setFiltered(true);
    EXPECT_TRUE(s.cdsMaoObraAux.isEmpty());
}

namespace {
class TotalsPanelTest : public LiveScreenTest {
  protected:
    void SetUp() override {
        LiveScreenTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this one has to
        // stop by itself before it uses a screen that may not be there.
        if (HasFatalFailure())
            return;
        openBranch(QStringLiteral("1"));
        showPage(frm->items().tshItens);
    }
    // The panel's texts in the order items, labour, halls, net total; the expected lists below
    // follow it.
    QStringList shown() {
        return {frm->items().nedTotalItem->text(), frm->items().nedVrMaoObra->text(),
                frm->items().nedTotSalao->text(), frm->items().nedTotLiq->text()};
    }
};
} // namespace

TEST_F(TotalsPanelTest, ABudgetWithoutLinesShowsZeros) {
    ASSERT_TRUE(list().locate("NRORCAEVENTO", {"0000000002"}));
    // Moving the list does not load the budget's details by itself; the navigator click does, and
    // the panel is read after it.
    frm->dbnPadraoClick();
    EXPECT_EQ((QStringList{"0,00", "0,00", "0,00", "0,00"}), shown());
}

TEST_F(TotalsPanelTest, ALineBeingTypedIsNotCountedUntilItIsPosted) {
    // The three sums make 1068.04. The net total is 89.99 higher, which is what the header's hall
    // value less its discount adds.
    ASSERT_EQ((QStringList{"157,28", "160,26", "750,50", "1158,03"}), shown());
    DataSet& it = frm->items().cdsItemOrca;
    it.append();
    it.fieldByName("CDFILIAL").setAsString("0001");
    it.fieldByName("NRORCAEVENTO").setAsString("0000000001");
    it.fieldByName("NRSEQORCAEVE").setAsString("00");
    it.fieldByName("QTITEMORCEVE").setAsFloat(1);
    it.fieldByName("VRITEMORCEVE").setAsFloat(10);
    // Run by hand while the line is still being inserted: the 10.00 typed so far must stay out of
    // the total.
    frm->items().VrTotalMaoObra();
    EXPECT_EQ(QStringLiteral("157,28"), frm->items().nedTotalItem->text());
    // The line has no product: its checks are the line tests' business.
    const auto checks = std::exchange(it.beforePost, nullptr);
    it.post();
    // The handler goes back as soon as the post is done, so the set is left with its checks for
    // whatever the screen does next.
    it.beforePost = checks;
    // The panel follows the post, as the sums per group and option do.
    EXPECT_EQ(QStringLiteral("167,28"), frm->items().nedTotalItem->text());
    // The line is 1 x 10.00 without discount, so the items and the net total both rise by 10.00:
    // 1158.03 becomes 1168.03.
    EXPECT_EQ(QStringLiteral("1168,03"), frm->items().nedTotLiq->text());
    // Running the routine again finds the same figures.
    frm->items().VrTotalMaoObra();
    EXPECT_EQ(QStringLiteral("167,28"), frm->items().nedTotalItem->text());
    EXPECT_EQ(QStringLiteral("1168,03"), frm->items().nedTotLiq->text());
}

// The filter of the labour copy changes with the current budget at once, while its rows change
// when the details are loaded.
TEST_F(TotalsPanelTest, TheLabourCopyFollowsTheBudgetNowCurrent) {
    EXPECT_EQ(2, frm->labour().cdsMaoObraAux.recordCount());
    EXPECT_EQ(QStringLiteral("CDFILIAL = '0001' AND NRORCAEVENTO = '0000000001' AND "
                             "NRSEQORCAEVE = '00'"),
              frm->labour().cdsMaoObraAux.filter());
    ASSERT_TRUE(list().locate("NRORCAEVENTO", {"0000000007"}));
    // The lines of the budget left are still loaded, but not the current key's.
    EXPECT_TRUE(frm->labour().cdsMaoObraAux.filter().contains("'0000000007'"));
    // Between the move and the load the copy must show nothing: the two rows it holds belong to
    // budget 0000000001 and fail the new key. Without the new filter they would be added to the
    // wrong budget.
    EXPECT_EQ(0, frm->labour().cdsMaoObraAux.recordCount());
    frm->dbnPadraoClick();
    EXPECT_EQ(1, frm->labour().cdsMaoObraAux.recordCount());
    // One labour line of 150.00 and items of 15.00, no halls, and a net total that is their plain
    // sum.
    EXPECT_EQ((QStringList{"15,00", "150,00", "0,00", "165,00"}), shown());
}

TEST_F(TotalsPanelTest, PostedAndRemovedLabourAndHallsShowInThePanelAtOnce) {
    ASSERT_EQ((QStringList{"157,28", "160,26", "750,50", "1158,03"}), shown());
    struct {
        const char* what;
        DataSet* set;
        // Sets the fields special to the set; the budget key, the same for both, is written in the
        // loop.
        std::function<void(DataSet&)> fill;
        QStringList afterPost;
    } cases[] = {
        {"labour line",
         &frm->labour().cdsMaoObra,
         [](DataSet& s) {
             s.fieldByName("NRTURNO").setAsString("09");
             s.fieldByName("CDPRODUTO").setAsString("9999999999");
             // 2 x 10.005 is 20.01, so labour goes from 160.26 to 180.27 and the net total to
             // 1178.04. Rounding the price to 10.01 first would add 20.02.
             s.fieldByName("QTPRODMOBRA").setAsFloat(2);
             s.fieldByName("VRCOBRMOBRA").setAsFloat(10.005);
         },
         {"157,28", "180,27", "750,50", "1178,04"}},
        {"hall",
         &frm->halls().cdsSalao,
         [](DataSet& s) {
             s.fieldByName("CDSALAOEVEN").setAsString("999");
             // 750.50 + 49.50 gives the 800.00 expected for the halls, and the net total rises by
             // the same 49.50 to 1207.53.
             s.fieldByName("VRCOBRSALAO").setAsFloat(49.5);
         },
         {"157,28", "160,26", "800,00", "1207,53"}},
    };
    for (const auto& c : cases) {
        DataSet& s = *c.set;
        s.append();
        s.fieldByName("CDFILIAL").setAsString("0001");
        s.fieldByName("NRORCAEVENTO").setAsString("0000000001");
        s.fieldByName("NRSEQORCAEVE").setAsString("00");
        c.fill(s);
        // The lines' own checks are the labour and hall tests' business.
        const auto checks = std::exchange(s.beforePost, nullptr);
        s.post();
        s.beforePost = checks;
        EXPECT_EQ(c.afterPost, shown()) << c.what;
        // Removing the row must bring the first figures back, and it also gives the next case the
        // same starting point.
        s.remove();
        EXPECT_EQ((QStringList{"157,28", "160,26", "750,50", "1158,03"}), shown()) << c.what;
    }
}
