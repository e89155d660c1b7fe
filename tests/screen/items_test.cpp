// Product lines on a live screen: the three searches of the item grid in both
// unit-price modes, numbering and defaults of a new line, the column and post
// checks with the duplicate rule, the sums per totalisation group and option,
// the decimal-comma rule and the grid's keys and drawing, and the insert and
// edit commands on the Itens page.
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/client/netconnection.h"
#include "platform/client/session.h"
#include "screen/items/decimal_comma.h"
#include "screen/items/sums.h"
#include "screen/items/totals.h"
#include "tests/screen/loading_screen_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>
#include <utility>

using namespace eventos::testing;
using eventos::client::mrYes;
using eventos::dataset::DataSet;
using eventos::dataset::State;
using eventos::screen::BudgetSets;
using eventos::screen::ItemsPart;
using eventos::screen::SomaTotalizacaoEOpcao;
using eventos::screen::unit;
using eventos::widgets::TDBGrid;

namespace {

// Reads one field down the whole set by row index, without moving the set's current record, so it
// can be called while a line is being edited. Values come out through QVariant's own text: a sum
// of 150 reads "150" and 126,03 reads "126.03", with a point and no trailing zeros. Expected lists
// must be written that way and not in the grids' comma format. An empty set gives an empty list.
QStringList column(const DataSet& set, const char* field) {
    QStringList out;
    const int f = set.fieldByName(QString::fromLatin1(field)).index();
    for (int r = 0; r < set.rowCount(); ++r)
        out << set.valueAt(r, f).toString();
    return out;
}

// The product search picks the row of one product-tree code.
ScriptedUi::RowPredicate product(const char* tree) {
    // The code is captured as a QString of its own, because the predicate runs later, inside the
    // search, when the caller's pointer need not be there any more.
    return [code = QString::fromLatin1(tree)](DataSet& s) {
        return s.fieldByName(QStringLiteral("CDARVPROD")).asString() == code;
    };
}

// Fixture for the item grid. SetUp lays down products, prices, costs and groups whose numbers the
// expected values below are worked out from, so a change to one of them moves the results of
// several tests. A test that needs other data writes it with S() before openItems, or makes the
// screen read again afterwards, as the report-group search test does.
class ItemsTest : public LiveScreenTest {
  protected:
    // The base SetUp comes first, since it brings up the server that the statements below write
    // to. The order among the statements matters too: the update of products 1 to 10 puts all of
    // them in totalisation group 001 and a report group, and the later ones then make exceptions
    // of products 6 and 9.
    void SetUp() override {
        LiveScreenTest::SetUp();
        const QDate always(2000, 1, 1);
        // Report group 1 becomes the parameter of every branch. The tests count on it: a group
        // code is looked up within this parent only.
        S().exec("UPDATE PARAMORCA SET CDGRPRODRELORCA = '1', CDTIPOCUSTO = '01', "
                 "IDTPPRODPEDOREV = 'P'");
        // The third group hangs under parent 2 and not under the parameter's 1. That is what makes
        // a typed "3" come out as "Grupo não cadastrado." although the code exists in the table.
        S().exec("INSERT INTO SUBGRUPPROD VALUES ('1', '0000000001', 'Salgados'), "
                 "('1', '0000000002', 'Doces'), ('2', '0000000003', 'De outro grupo')");
        // The codes are text of fixed width with leading zeros, so comparing them as text gives
        // the same order as comparing the numbers: this reaches products 1 to 10 and leaves 11, 12
        // and 13 without groups.
        S().exec("UPDATE PRODUTO SET CDGRUPPROD = '1', CDSUBGRPROD = '0000000001', "
                 "CDGRTOTAPROD = '001' WHERE CDPRODUTO <= '0000000010'");
        // A percentage and not an amount: product 5 at 25,00 with quantity 4 gets 10 % of 100,00,
        // a discount of 10,00.
        S().exec("UPDATE PRODUTO SET VRPEDESCPRODORC = 10 WHERE CDPRODUTO = '0000000005'");
        // Product 6 moves to totalisation group 002 and gets 5 %, so that tests can tell a
        // product's own group from the 001 of its neighbours.
        S().exec("UPDATE PRODUTO SET VRPEDESCPRODORC = 5, CDGRTOTAPROD = '002' "
                 "WHERE CDPRODUTO = '0000000006'");
        S().exec("UPDATE PRODUTO SET IDTIPOPRODOREV = 'S' WHERE CDPRODUTO = '0000000007'");
        // A product without report group, and one whose code carries letters.
        S().exec("UPDATE PRODUTO SET CDGRUPPROD = NULL, CDSUBGRPROD = NULL "
                 "WHERE CDPRODUTO = '0000000009'");
        // The stored code is in capitals. A test types it as "a.01.000b" and expects the check to
        // leave this spelling in the line.
        S().exec("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, SGUNIDADE, "
                 "IDTIPOPRODOREV, CDGRUPPROD, CDSUBGRPROD) VALUES ('0000000070', 'A.01.000B', "
                 "'Produto com letras', 'UN', 'P', '1', '0000000002')");
        // Price list 01 gives product n the price 5 x n, apart from product 6 at 10,00: product 4
        // costs 20,00, product 5 costs 25,00 and product 70 costs 350,00. Products 11 and 13 are
        // left out on purpose of the numbers: in price mode they count as not registered, while
        // the cost mode still finds them.
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 70})
            S().exec("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, DTINIVIGPRECO, "
                     "QTCONVINIPRECO, VRITEPREBASE) VALUES ('01', ?, ?, 0, ?)",
                     {LiveServer::productCode(n), always, n == 6 ? 10.0 : 5.0 * n});
        // Costs of branch 0002: product 1 has one; 11 is composed of three of
        // 12 (4,10 each); 13 has neither.
        S().exec("INSERT INTO CUSTOPRODUTO VALUES ('0002', '0000000001', '01', 7.5), "
                 "('0002', '0000000012', '01', 4.10)");
        S().exec("INSERT INTO COMPPRODUTO VALUES ('0000000011', '0000000012', 3)");
        // The stored lines of budget 1 carry their report group.
        S().exec("UPDATE ITEMORCAEVENTO SET CDGRUPPRODREL = '1', CDSUBGRPRODREL = '0000000001'");
    }

    LiveServer& S() { return *server_; }
    ItemsPart& items() { return frm->items(); }
    DataSet& lines() { return frm->items().cdsItemOrca; }
    TDBGrid* grid() { return frm->items().dbgItensOrca; }
    // Reads the current record, not the cell editor. Text still being typed in an open cell does
    // not show here until the cell is left or committed.
    QString line(const char* field) {
        return lines().fieldByName(QString::fromLatin1(field)).asString();
    }
    // Writes straight into the record, past the cell editor with its key filter. Tests that use it
    // then call the check or post the line to have the value judged. An empty QVariant clears the
    // field.
    void setLine(const char* field, const QVariant& value) {
        lines().fieldByName(QString::fromLatin1(field)).setValue(value);
    }

    // Branch, list, budget, Itens page.
    void openItems(const char* numero, const QString& filial = QStringLiteral("0001")) {
        // The branch has to come first because the list searched next is that branch's. The Itens
        // page is shown only once the list stands on the wanted budget, so the lines on the page
        // are that budget's. A failed ASSERT here ends this helper and not the test that called
        // it.
        openBranch(filial);
        ASSERT_TRUE(list().locate(QStringLiteral("NRORCAEVENTO"), {QString::fromLatin1(numero)}));
        showPage(items().tshItens);
        ASSERT_EQ(items().tshItens, frm->pgcPadrao->currentWidget());
    }
    // The column is found by its field name, so the tests do not depend on the order of the grid's
    // columns. Focus is given before the cell is chosen, and pending events are run at the end, so
    // that keys sent next meet a grid that has settled on the cell.
    void goToCell(int row, const char* field) {
        grid()->setFocus(Qt::OtherFocusReason);
        grid()->setCurrentIndex(grid()->model()->index(
            row, grid()->dataModel()->columnOfField(QString::fromLatin1(field))));
        QCoreApplication::processEvents();
    }
    // Keys go where the focus is: the first opens the cell editor, the rest go to it.
    void type(const QString& text) {
        // The focus widget is asked for again at each character, because the first one moves the
        // focus from the grid to the cell editor. Characters go through Latin-1, so the text must
        // stay within that set.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    }
    // A new line typed in the grid: product, report group, option; posted.
    void newLine(const char* tree, const char* group, const char* option) {
        // Starts the line with the screen's own command, so it gets its number and defaults, then
        // fills it past the cell editor. The post at the end runs the line's checks and may be
        // refused: callers that expect a refusal wrap the whole call in guard and find the line
        // still in Insert.
        frm->sbtIncluirClick();
        setLine("CDARVPROD", QString::fromLatin1(tree));
        setLine("CDSUBGRPRODREL", QString::fromLatin1(group));
        setLine("NROPCAITOREV", QString::fromLatin1(option));
        setLine("QTITEMORCEVE", 1.0);
        lines().post();
    }
};

} // namespace

// --- searches ---------------------------------------------------------------------------

TEST_F(ItemsTest, PriceModePickWritesTheProductItsPriceDiscountAndReportGroup) {
    openItems("0000000001");
    // The stored first line: quantity 10 becomes 4, then product 5 (25,00 at 10 %).
    lines().first();
    // Only the quantity is set by hand here; the pick must then work out the discount from this
    // unposted 4 and not from the stored 10.
    lines().edit();
    setLine("QTITEMORCEVE", 4.0);
    // The answer is queued before the key, since the search opens and takes it while F9 is being
    // handled.
    ui().expectPick(product("1.01.0005"), "Produto");
    goToCell(0, "CDARVPROD");
    key(Qt::Key_F9);
    // A pick fills the line but does not post it, so it can still be cancelled.
    EXPECT_EQ(State::Edit, lines().state());
    EXPECT_EQ("1.01.0005", line("CDARVPROD"));
    EXPECT_EQ("0000000005", line("CDPRODUTO"));
    EXPECT_EQ("Produto 5", line("NMPRODUTO"));
    EXPECT_EQ("UN", line("SGUNIDADE"));
    EXPECT_DOUBLE_EQ(25.0, lines().fieldByName("VRITEMORCEVE").asFloat());
    // 10 % of 4 x 25,00. With the stored quantity of 10 it would be 25,00, so this value shows
    // that the quantity in the record was used.
    EXPECT_DOUBLE_EQ(10.0, lines().fieldByName("VRDESCITOREV").asFloat());
    EXPECT_EQ("001", line("CDGRTOTAPROD"));
    EXPECT_EQ("P", line("IDTIPOPRODOREV"));
    EXPECT_EQ("1", line("CDGRUPPRODREL"));
    EXPECT_EQ("0000000001", line("CDSUBGRPRODREL"));
    EXPECT_EQ("Salgados", line("NMSUBGRPROD"));
    // The empty-list text travels with the title.
    EXPECT_EQ("Não há produto cadastrado.", ui().shown().back().emptyText);
}

// With no record to edit, the pick itself has to append one. The line must then carry the same
// number, budget key and defaults as one begun with the insert command, which is why each of them
// is checked here and not only the product.
TEST_F(ItemsTest, APickOnAnEmptySetStartsANumberedLineOfTheBudget) {
    openItems("0000000002");
    ASSERT_TRUE(lines().isEmpty());
    ui().expectPick(product("1.01.0005"), "Produto");
    goToCell(0, "CDARVPROD");
    items().dbgItensOrcaEditButtonClick("CDARVPROD");
    ASSERT_EQ(State::Insert, lines().state());
    EXPECT_EQ("0000000001", line("NRITEMORCEVE"));
    EXPECT_EQ("0001", line("CDFILIAL"));
    EXPECT_EQ("00", line("NRSEQORCAEVE"));
    EXPECT_EQ("N", line("IDITOREVPROD"));
    // A new line of a stored budget takes its number at once.
    EXPECT_EQ("0000000002", line("NRORCAEVENTO"));
    EXPECT_EQ("1.01.0005", line("CDARVPROD"));
    // No quantity yet: 0, and so no discount.
    EXPECT_DOUBLE_EQ(0.0, lines().fieldByName("QTITEMORCEVE").asFloat());
    // Checked apart from the value: the pick must leave a written 0 in the quantity and not an
    // empty field.
    EXPECT_FALSE(lines().fieldByName("QTITEMORCEVE").isNull());
    EXPECT_DOUBLE_EQ(0.0, lines().fieldByName("VRDESCITOREV").asFloat());
    // Starting a line puts the header in edit as well, so the screen has a change of the budget to
    // confirm.
    EXPECT_EQ(State::Edit, list().state());
}

// Runs the three searches on a stored line and the product search on a budget without lines. In
// the last case a line appended before the search was answered would show up as a state other than
// Browse or as an extra row.
TEST_F(ItemsTest, ACancelledPickChangesNothingNotEvenTheState) {
    struct Case {
        const char* numero;
        const char* column;
        const char* title;
    } cases[] = {{"0000000001", "CDARVPROD", "Produto"},
                 {"0000000001", "CDSUBGRPRODREL", "Grupo"},
                 {"0000000001", "CDGRTOTAPROD", "Totalização"},
                 {"0000000002", "CDARVPROD", "Produto"}};
    openItems("0000000001");
    for (const Case& c : cases) {
        ASSERT_TRUE(list().locate("NRORCAEVENTO", {QString::fromLatin1(c.numero)}));
        // The list has moved to another budget, so the Itens page is left and shown again, the
        // same path openItems takes. The codes remembered next are then those of this case's
        // budget; for budget 2 the list is empty.
        showPage(frm->tshFormulario);
        showPage(items().tshItens);
        const QStringList before = column(lines(), "CDARVPROD");
        ui().expectPickCancel(c.title);
        goToCell(0, c.column);
        items().dbgItensOrcaEditButtonClick(QString::fromLatin1(c.column));
        EXPECT_EQ(State::Browse, lines().state()) << c.column;
        EXPECT_EQ(State::Browse, list().state()) << c.column;
        EXPECT_EQ(before, column(lines(), "CDARVPROD")) << c.column;
    }
}

// SetUp took the report group away from product 9. The new line has no group either, so there is
// nothing for the pick to keep and the field stays empty, without a message, until the post asks
// for it.
TEST_F(ItemsTest, APickWithoutReportGroupKeepsTheLinesGroupAndThePostAsksForOne) {
    openItems("0000000002");
    ui().expectPick(product("1.01.0009"), "Produto");
    items().dbgItensOrcaEditButtonClick("CDARVPROD");
    EXPECT_EQ("", line("CDSUBGRPRODREL"));
    ui().expectError("Grupo deve ser informado.");
    // The refused post ends in an abort that guard turns into a false result. The outer check
    // makes sure nothing gets past guard to the test.
    EXPECT_NO_THROW(eventos::client::guard([&] { lines().post(); }));
    EXPECT_EQ(State::Insert, lines().state());
    // The refusal moves the grid to the column at fault, so the user can type the group straight
    // away.
    EXPECT_EQ("CDSUBGRPRODREL", grid()->selectedField());
}

// Branch 0002 takes unit prices from costs and not from a price list. The cases go through the
// product's own cost, then a cost built from its composition, then neither, where the price is 0
// and the user is told. Products 11 and 13 can be picked here although price list 01 does not hold
// them.
TEST_F(ItemsTest, CostModePricesByTheCostOrTheCompositionAndNoticesAZeroCost) {
    struct Case {
        const char* tree;
        double price;
        bool notice;
    } cases[] = {{"1.01.0001", 7.5, false},
                 {"1.01.0011", 12.3, false}, // no cost of its own: three of 4,10
                 {"1.01.0013", 0.0, true}};
    openItems("0000000001", QStringLiteral("0002"));
    ASSERT_EQ("C", frm->cdsParamOrca.fieldByName("IDORIGPRUNITORE").asString());
    // Without a price list there is no price base to choose, so its panel is hidden. isVisibleTo
    // asks whether the panel would show along with the form, so the answer does not depend on the
    // form being on screen.
    EXPECT_FALSE(frm->header().panPrecoBase->isVisibleTo(frm));
    for (const Case& c : cases) {
        // The previous pick left its line in edit; it is dropped so that each case starts from the
        // stored line.
        if (lines().isEditing())
            lines().cancel();
        // Away from the Itens page, so that the notice brings it back.
        frm->pgcPadrao->setCurrentWidget(frm->tshFormulario);
        ui().expectPick(product(c.tree), "Produto");
        if (c.notice)
            ui().expectNote("Produto com custo zero.");
        items().dbgItensOrcaEditButtonClick("CDARVPROD");
        ASSERT_TRUE(lines().isEditing()) << c.tree;
        EXPECT_EQ(QString::fromLatin1(c.tree), line("CDARVPROD"));
        EXPECT_DOUBLE_EQ(c.price, lines().fieldByName("VRITEMORCEVE").asFloat()) << c.tree;
        EXPECT_DOUBLE_EQ(0.0, lines().fieldByName("VRDESCITOREV").asFloat()) << c.tree;
        // The notice is not a refusal: the product and its price of 0 stay in the line, and the
        // grid is brought back to the product column so the user can choose another.
        if (c.notice) {
            EXPECT_EQ(items().tshItens, frm->pgcPadrao->currentWidget());
            EXPECT_EQ("CDARVPROD", grid()->selectedField());
        }
    }
    // Counted over the three cases together: one note, from the product without a cost, and none
    // for the prices 7,50 and 12,30.
    EXPECT_EQ(1, ui().notes().size());
}

TEST_F(ItemsTest, TheReportGroupSearchNeedsTheParameterAndWritesTheGroup) {
    // Takes back for branch 0001 the parameter SetUp gave it, before the screen opens and reads
    // it.
    S().exec("UPDATE PARAMORCA SET CDGRPRODRELORCA = NULL WHERE CDFILIAL = '0001'");
    openItems("0000000001");
    ui().expectError("Não há agrupamento para relatório parametrizado na tela de Parâmetros do "
                     "Orçamento.");
    eventos::client::guard([&] { items().dbgItensOrcaEditButtonClick("CDSUBGRPRODREL"); });
    EXPECT_EQ(State::Browse, lines().state());
    // The missing parameter must be noticed before the search opens, so no pick may be among what
    // was shown, not even a cancelled one.
    for (const auto& s : ui().shown())
        EXPECT_NE(ScriptedUi::Kind::Pick, s.kind);

    // Changing the table is not enough for a screen already open: the refresh command makes it
    // read again, and the page is left and shown once more before the search is tried.
    S().exec("UPDATE PARAMORCA SET CDGRPRODRELORCA = '1' WHERE CDFILIAL = '0001'");
    frm->sbtVerificarClick();
    showPage(frm->tshFormulario);
    showPage(items().tshItens);
    ui().expectPick([](DataSet& s) { return s.fieldByName("NMSUBGRPROD").asString() == "Doces"; },
                    "Grupo");
    items().dbgItensOrcaEditButtonClick("CDSUBGRPRODREL");
    EXPECT_EQ(State::Edit, lines().state());
    // The parent group comes from the parameter and the other two values from the picked row; the
    // three belong together in a line.
    EXPECT_EQ("1", line("CDGRUPPRODREL"));
    EXPECT_EQ("0000000002", line("CDSUBGRPRODREL"));
    EXPECT_EQ("Doces", line("NMSUBGRPROD"));
}

TEST_F(ItemsTest, TheTotalisationSearchWritesTheGroup) {
    openItems("0000000001");
    ui().expectPick([](DataSet& s) { return s.fieldByName("CDGRTOTAPROD").asString() == "002"; },
                    "Totalização");
    items().dbgItensOrcaEditButtonClick("CDGRTOTAPROD");
    EXPECT_EQ("002", line("CDGRTOTAPROD"));
    // A column without a search of its own does nothing.
    items().dbgItensOrcaEditButtonClick("CDGRUPPRODREL");
    // Still the edit that the first pick began. No answer was queued for the second call, so a
    // search opening there would have had nothing to take.
    EXPECT_EQ(State::Edit, lines().state());
}

// --- numbering and checks -----------------------------------------------------------------

TEST_F(ItemsTest, ANewLineIsNumberedAfterTheHighestNumber) {
    // Makes a gap in the numbers: 1, 2 and 7. The next number must then be 8, the highest plus
    // one; counting the lines would give 4, and filling the gap 3.
    S().exec("UPDATE ITEMORCAEVENTO SET NRITEMORCEVE = '0000000007' WHERE NRORCAEVENTO = "
             "'0000000001' AND NRITEMORCEVE = '0000000003'");
    openItems("0000000001");
    ASSERT_EQ((QStringList{"0000000001", "0000000002", "0000000007"}),
              column(lines(), "NRITEMORCEVE"));
    frm->sbtIncluirClick();
    // The number is kept in the unit's shared state as well as in the line, and both must agree.
    EXPECT_EQ("0000000008", unit().stNrItem);
    EXPECT_EQ("0000000008", line("NRITEMORCEVE"));
    EXPECT_EQ("CDARVPROD", grid()->selectedField());
    EXPECT_EQ(grid(), QApplication::focusWidget());
}

// Each case puts a code and a price in a new line and calls the product check directly, so nothing
// here depends on keys or focus. An empty price takes the list's: product 4 gets 5 x 4 = 20,00 and
// product 70 gets 350,00. A price already there, 3,25, is kept. A refused code stays as typed, so
// that the user can correct it.
TEST_F(ItemsTest, TheProductCheckFindsTheCodeInTheListOfTheMode) {
    struct Case {
        const char* typed;
        QVariant price; // in the line before the check
        const char* error;
        const char* tree; // as the check leaves it
        double priceAfter;
    } cases[] = {
        {"", QVariant(), "Produto deve ser informado.", "", 0},
        {"1.01.0099", QVariant(), "Produto não cadastrado.", "1.01.0099", 0},
        {"1.01.0011", QVariant(), "Produto não cadastrado.", "1.01.0011", 0}, // not in base 01
        {"a.01.000b", QVariant(), nullptr, "A.01.000B", 350},
        {"1.01.0004", QVariant(), nullptr, "1.01.0004", 20},
        {"1.01.0004", 3.25, nullptr, "1.01.0004", 3.25}, // typed by hand: stays
    };
    openItems("0000000002");
    for (const Case& c : cases) {
        frm->sbtIncluirClick();
        setLine("CDARVPROD", QString::fromLatin1(c.typed));
        setLine("VRITEMORCEVE", c.price);
        if (c.error)
            ui().expectError(c.error);
        // guard gives false when the check stopped with its message, so the result must match
        // whether the case expects an error.
        const bool ok = eventos::client::guard([&] { items().Vd_CdProduto(); });
        EXPECT_EQ(c.error == nullptr, ok) << c.typed;
        EXPECT_EQ(QString::fromLatin1(c.tree), line("CDARVPROD")) << c.typed;
        EXPECT_EQ("CDARVPROD", grid()->selectedField()) << c.typed;
        if (!c.error) {
            EXPECT_DOUBLE_EQ(c.priceAfter, lines().fieldByName("VRITEMORCEVE").asFloat())
                << c.typed;
            EXPECT_DOUBLE_EQ(0.0, lines().fieldByName("QTITEMORCEVE").asFloat()) << c.typed;
            EXPECT_FALSE(line("CDPRODUTO").isEmpty()) << c.typed;
        }
        // Drops the line begun by this case; otherwise the next insert would meet an unfinished
        // line.
        lines().cancel();
    }
}

// The code is looked up as typed or as the mask would show it: with "9.99.9999", "1010004" is
// found as "1.01.0004", and the line takes the stored spelling. When nothing is found the text is
// left as it was typed, "1010099", without the mask's dots.
TEST_F(ItemsTest, ACodeTypedWithoutTheMasksLiteralsIsFoundAsTheMaskShowsIt) {
    struct Case {
        const char* mask;
        const char* typed;
        const char* error;
        const char* tree; // as the check leaves it
    } cases[] = {
        {"9.99.9999", "1010004", nullptr, "1.01.0004"},
        {"9.99.9999", "1.01.0004", nullptr, "1.01.0004"},
        {"9.99.9999", "1010099", "Produto não cadastrado.", "1010099"},
        // Without a mask only the stored spelling is found.
        {"", "1010004", "Produto não cadastrado.", "1010004"},
    };
    openItems("0000000002");
    for (const Case& c : cases) {
        eventos::client::setDBPict(0, QString::fromLatin1(c.mask));
        frm->sbtIncluirClick();
        setLine("CDARVPROD", QString::fromLatin1(c.typed));
        if (c.error)
            ui().expectError(c.error);
        const bool ok = eventos::client::guard([&] { items().Vd_CdProduto(); });
        EXPECT_EQ(c.error == nullptr, ok) << c.mask << " " << c.typed;
        EXPECT_EQ(QString::fromLatin1(c.tree), line("CDARVPROD")) << c.mask << " " << c.typed;
        lines().cancel();
    }
    // The mask is set through a free function and not through the screen, so it would outlast this
    // test. It is emptied again because other tests look codes up without a mask.
    eventos::client::setDBPict(0, QString());
}

// A code typed by hand fills the line as a pick does: empty report and
// totalisation groups take the product's own; groups already in the line stay.
TEST_F(ItemsTest, ATypedCodeFillsTheEmptyGroupsWithTheProductsOwn) {
    // The two groups are decided separately. In the third case the totalisation group 003 is
    // already there and stays, while the empty report group is filled with the product's
    // 0000000001. In the last case product 9 has no report group to give, so that one remains
    // empty, and no message comes from the check.
    struct Case {
        const char* typed;
        const char* groupBefore; // report group already in the line
        const char* totalBefore; // totalisation group already in the line
        const char* group;       // as the check leaves them
        const char* groupName;
        const char* total;
    } cases[] = {
        {"1.01.0006", "", "", "0000000001", "Salgados", "002"},
        {"1.01.0006", "0000000002", "001", "0000000002", "Doces", "001"},
        {"1.01.0006", "", "003", "0000000001", "Salgados", "003"},
        {"1.01.0009", "", "", "", "", "001"}, // a product without report group
    };
    openItems("0000000002");
    for (const Case& c : cases) {
        frm->sbtIncluirClick();
        // Parent, code and name are set together, as a pick would leave them, so the check meets a
        // complete group. It must then keep both the code and the name that goes with it.
        if (*c.groupBefore) {
            setLine("CDGRUPPRODREL", QStringLiteral("1"));
            setLine("CDSUBGRPRODREL", QString::fromLatin1(c.groupBefore));
            setLine("NMSUBGRPROD", QStringLiteral("Doces"));
        }
        setLine("CDGRTOTAPROD", QString::fromLatin1(c.totalBefore));
        setLine("CDARVPROD", QString::fromLatin1(c.typed));
        EXPECT_TRUE(eventos::client::guard([&] { items().Vd_CdProduto(); })) << c.typed;
        EXPECT_EQ(QString::fromLatin1(c.group), line("CDSUBGRPRODREL")) << c.typed;
        EXPECT_EQ(QString::fromUtf8(c.groupName), line("NMSUBGRPROD")) << c.typed;
        EXPECT_EQ(QString::fromLatin1(c.total), line("CDGRTOTAPROD")) << c.typed;
        lines().cancel();
    }
}

// From the keyboard alone: Incluir, the code typed in the cell as the office
// types it, the quantity, Confirmar; the stored line has the product's groups.
TEST_F(ItemsTest, ALineTypedFromTheKeyboardIsStoredWithTheProductsGroups) {
    eventos::client::setDBPict(0, QStringLiteral("9.99.9999"));
    openItems("0000000002");
    frm->sbtIncluirClick();
    ASSERT_EQ("CDARVPROD", grid()->selectedField());
    // Typed without dots: the mask set above lets the check find "1.01.0006" when Tab leaves the
    // cell.
    type("1010006");
    key(Qt::Key_Tab);
    goToCell(0, "QTITEMORCEVE");
    type("3");
    key(Qt::Key_Return);
    frm->sbtConfirmarClick();
    // Emptied before the first check of results, because a failing ASSERT would leave the test
    // early with the mask still set.
    eventos::client::setDBPict(0, QString());
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
    // The table is read with a query of its own and not through the screen's sets, so the test
    // sees what was really stored. The last next() must fail: one line typed, one row stored.
    QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(eventos::client::kLookupConnection)));
    q.prepare("SELECT CDPRODUTO, CDGRUPPRODREL, CDSUBGRPRODREL, CDGRTOTAPROD, QTITEMORCEVE "
              "FROM ITEMORCAEVENTO WHERE CDFILIAL = '0001' AND NRORCAEVENTO = '0000000002'");
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.next());
    EXPECT_EQ("0000000006", q.value(0).toString());
    EXPECT_EQ("1", q.value(1).toString());
    EXPECT_EQ("0000000001", q.value(2).toString());
    EXPECT_EQ("002", q.value(3).toString());
    EXPECT_DOUBLE_EQ(3.0, q.value(4).toDouble());
    EXPECT_FALSE(q.next());
}

// The unit comes with the product and is not stored with the line: its
// column is not typed into (what was typed there went at Confirmar without
// a word), and Tab passes over it from the quantity to the reserve.
TEST_F(ItemsTest, TheUnitIsNotTypedIntoAndTabPassesOverIt) {
    openItems("0000000002");
    frm->sbtIncluirClick();
    type("1.01.0006");
    key(Qt::Key_Tab);
    goToCell(0, "QTITEMORCEVE");
    type("3");
    key(Qt::Key_Tab);
    // Tab lands on the reserve, and Shift+Tab goes back to the quantity, so the unit is passed
    // over in both directions.
    EXPECT_EQ("QTADICORCEVE", grid()->selectedField());
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ("QTITEMORCEVE", grid()->selectedField());
    const QString unit = line("SGUNIDADE");
    // The unit must hold something first, or the comparison after typing would also pass with an
    // empty unit.
    ASSERT_FALSE(unit.isEmpty());
    goToCell(0, "SGUNIDADE");
    type("CX");
    EXPECT_FALSE(grid()->isCellEditing());
    EXPECT_EQ(unit, line("SGUNIDADE"));
}

// The group a typed code brings counts in the duplicate check at once:
// product 2 of budget 1 (report group 0000000001, no option) typed again.
TEST_F(ItemsTest, ATypedCodeWhoseGroupsMakeItADuplicateIsRefusedWhenTheCellIsLeft) {
    eventos::client::setDBPict(0, QStringLiteral("9.99.9999"));
    openItems("0000000001");
    frm->sbtIncluirClick();
    type("1010002");
    ui().expectError("Produto já cadastrado.");
    key(Qt::Key_Tab);
    // Verified before going on, so the message is known to come from leaving the cell. The same
    // text is queued again below for the post.
    ui().verify();
    EXPECT_EQ(State::Insert, lines().state());
    EXPECT_EQ("CDARVPROD", grid()->selectedField());
    // And the post refuses it too, however it is asked for.
    ui().expectError("Produto já cadastrado.");
    eventos::client::guard([&] { lines().post(); });
    ui().verify();
    EXPECT_EQ(State::Insert, lines().state());
    eventos::client::setDBPict(0, QString());
    lines().cancel();
}

// The product-code mask shapes the code as it is typed in the cell: what
// the cell shows is what the check looks up.
TEST_F(ItemsTest, TheCodeMaskShapesTheCodeWhileItIsTyped) {
    eventos::client::setDBPict(0, QStringLiteral("9.99.9999"));
    // The screen takes the mask when it comes to the front; the budget's
    // lines are loaded afterwards.
    frm->FormActivate();
    openItems("0000000002");
    // A literal of the mask appears only when a character follows it: "1" stays "1" and "10"
    // becomes "1.0". A dot typed where the mask has one is taken once, so "1.010004" and "1010004"
    // both end as "1.01.0004". Letters keep their case while typed; it is the check that later
    // writes the stored spelling.
    struct {
        const char* keys; // "<" is a backspace
        const char* shown;
    } cases[] = {
        {"1", "1"},        {"10", "1.0"},           {"101", "1.01"},
        {"1010004", "1.01.0004"}, {"1.01.0004", "1.01.0004"}, {"1.010004", "1.01.0004"},
        {"101<", "1.0"},   {"a01000b", "a.01.000b"},
    };
    for (const auto& c : cases) {
        frm->sbtIncluirClick();
        // Keys are sent one at a time, since the shaping happens at each key and the backspace has
        // to act on the text shaped so far.
        for (const char* k = c.keys; *k; ++k) {
            if (*k == '<')
                key(Qt::Key_Backspace);
            else
                type(QString(QLatin1Char(*k)));
        }
        ASSERT_NE(nullptr, grid()->cellEditor()) << c.keys;
        EXPECT_EQ(QString::fromLatin1(c.shown), grid()->cellEditor()->text()) << c.keys;
        // With the cell open, Escape closes only the editor. The line itself is then dropped by
        // the cancel.
        key(Qt::Key_Escape);
        lines().cancel();
    }
    // Typed and left: found and written as the list spells it.
    frm->sbtIncluirClick();
    type("1010004");
    key(Qt::Key_Tab);
    EXPECT_EQ("1.01.0004", line("CDARVPROD"));
    EXPECT_EQ("Produto 4", line("NMPRODUTO"));
    lines().cancel();
    eventos::client::setDBPict(0, QString());
}

// The line never went through the grid, so no column check has seen the code; the post has to run
// the product check itself. Budget 2 has no lines, which makes this the case where no earlier
// record exists to compare or fall back on.
TEST_F(ItemsTest, TheFirstLineOfAnEmptyBudgetIsCheckedAtPostToo) {
    openItems("0000000002");
    frm->sbtIncluirClick();
    setLine("CDARVPROD", QStringLiteral("1.01.0099"));
    ui().expectError("Produto não cadastrado.");
    eventos::client::guard([&] { lines().post(); });
    EXPECT_EQ(State::Insert, lines().state());
    // The refused line is still being inserted and does not count as a record.
    EXPECT_TRUE(lines().recordCount() == 0);
}

// A line is a duplicate when product, report group and option all agree with another line. An
// empty option is a value of its own: it matches another empty one, but not "1". The same product
// may therefore stand several times in a budget, once per group and option.
TEST_F(ItemsTest, TheDuplicateRuleGoesByProductReportGroupAndOption) {
    // Budget 1 holds product 1 (option "1"), 2 (no option) and 3 (option "2"),
    // all in report group 0000000001.
    struct Case {
        const char* tree;
        const char* group;
        const char* option;
        bool duplicate;
    } cases[] = {
        {"1.01.0001", "0000000001", "1", true},  {"1.01.0001", "0000000001", "2", false},
        {"1.01.0001", "0000000001", "", false}, // empty option against "1"
        {"1.01.0002", "0000000001", "", true},  // empty against empty
        {"1.01.0002", "0000000002", "", false}, // another report group
        {"1.01.0003", "0000000001", "1", false},
    };
    openItems("0000000001");
    for (const Case& c : cases) {
        if (c.duplicate)
            ui().expectError("Produto já cadastrado.");
        eventos::client::guard([&] { newLine(c.tree, c.group, c.option); });
        // A refused line stays in Insert for the user to correct, while an accepted one is posted
        // and leaves the set in Browse.
        EXPECT_EQ(c.duplicate ? State::Insert : State::Browse, lines().state())
            << c.tree << " " << c.option;
        if (lines().isEditing())
            lines().cancel();
        // Back to the three stored lines for the next case.
        lines().cancelUpdates();
        // Giving up the updates takes the accepted line away without a post of its own, so the
        // totals are brought back in step by hand before the next case.
        items().RefazTotais();
    }
}

// The first new line is posted on the screen but not yet confirmed to the server. The second must
// still be compared with it, so the rule has to work on the lines held by the screen and not on
// the stored rows.
TEST_F(ItemsTest, TwoEqualNewLinesOfAStoredBudgetAreDuplicates) {
    openItems("0000000001");
    newLine("1.01.0005", "0000000001", "");
    ASSERT_EQ(State::Browse, lines().state());
    // The posted line belongs to the budget: it counts in the sums.
    EXPECT_EQ("0000000001", line("NRORCAEVENTO"));
    // Three stored lines plus the new one: the work copy that the sums read from takes in a posted
    // line at once.
    EXPECT_EQ(4, items().cdsItemOrcaAux.recordCount());
    ui().expectError("Produto já cadastrado.");
    eventos::client::guard([&] { newLine("1.01.0005", "0000000001", ""); });
    EXPECT_EQ(State::Insert, lines().state());
}

// The rule holds for edits as for inserts, but the line being checked must be left out of the
// comparison. Otherwise the last post, which changes only the quantity, would find the line's own
// product, group and option and refuse it.
TEST_F(ItemsTest, AnExistingLineChangedToAProductAlreadyThereIsADuplicate) {
    openItems("0000000001");
    // Line 3 (product 3, option "2") becomes product 1 in option "1": taken.
    lines().last();
    lines().edit();
    setLine("CDARVPROD", QStringLiteral("1.01.0001"));
    setLine("NROPCAITOREV", QStringLiteral("1"));
    ui().expectError("Produto já cadastrado.");
    eventos::client::guard([&] { lines().post(); });
    EXPECT_EQ(State::Edit, lines().state());
    // In option "3" it is free; and a line checked again unchanged is no duplicate of itself.
    setLine("NROPCAITOREV", QStringLiteral("3"));
    lines().post();
    EXPECT_EQ(State::Browse, lines().state());
    lines().edit();
    setLine("QTITEMORCEVE", 2.0);
    lines().post();
    EXPECT_EQ(State::Browse, lines().state());
}

// The discount is worked out again only when the quantity differs from the one stored for that
// same line. The first line has 0,70 typed by hand; 5 % of 2 x 10,00 would be 1,00, so 0,70
// surviving shows that nothing was recalculated. The second line of the same product, with
// quantity 5, is there to show that its quantity is not the one compared.
TEST_F(ItemsTest, TheDiscountFollowsAChangeOfTheLinesOwnStoredQuantity) {
    // Product 6 (10,00 at 5 %) on two lines of budget 7: 2 in option "1", 5 in option "2".
    S().exec("DELETE FROM ITEMORCAEVENTO WHERE NRORCAEVENTO = '0000000007'");
    S().exec("INSERT INTO ITEMORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, NRITEMORCEVE, "
             "CDPRODUTO, QTITEMORCEVE, VRITEMORCEVE, VRDESCITOREV, CDGRTOTAPROD, NROPCAITOREV, "
             "CDGRUPPRODREL, CDSUBGRPRODREL) VALUES "
             "('0001', '0000000007', '00', '0000000001', '0000000006', 2, 10, 0.7, '002', '1', "
             "'1', '0000000001'), "
             "('0001', '0000000007', '00', '0000000002', '0000000006', 5, 10, 2.5, '002', '2', "
             "'1', '0000000001')");
    openItems("0000000007");
    struct Case {
        double quantity;
        double discount;
    } cases[] = {
        {2, 0.7}, // the stored quantity: a discount typed by hand stays
        {3, 1.5}, // 5 % of 3 x 10,00
    };
    for (const Case& c : cases) {
        lines().first();
        lines().edit();
        setLine("QTITEMORCEVE", c.quantity);
        lines().post();
        EXPECT_DOUBLE_EQ(c.discount, lines().fieldByName("VRDESCITOREV").asFloat()) << c.quantity;
        // Brings back quantity 2 and discount 0,70, so the next case compares with the stored
        // values and not with the last post.
        lines().cancelUpdates();
    }
    // A new line of the product starts from nothing: 3 differs from 0.
    frm->sbtIncluirClick();
    setLine("CDARVPROD", QStringLiteral("1.01.0006"));
    setLine("CDSUBGRPRODREL", QStringLiteral("0000000001"));
    setLine("NROPCAITOREV", QStringLiteral("3"));
    setLine("QTITEMORCEVE", 3.0);
    lines().post();
    EXPECT_DOUBLE_EQ(1.5, lines().fieldByName("VRDESCITOREV").asFloat());
}

// Each case changes one field of the first line and posts it. Short codes are padded on the way:
// "2" becomes "0000000002" in the report group and "002" in the totalisation group. The report
// group is required, while an empty totalisation group is accepted. Accepted values stay in the
// line for the following cases; refused ones are cancelled.
TEST_F(ItemsTest, GroupAndQuantityChecksAdjustCodesAndReportOneMessageAtATime) {
    struct Case {
        const char* field;
        QVariant value;
        const char* error; // nullptr: the line posts
        const char* column;
        const char* stored;
    } cases[] = {
        {"CDSUBGRPRODREL", "2", nullptr, "", "0000000002"},
        {"CDSUBGRPRODREL", "3", "Grupo não cadastrado.", "CDSUBGRPRODREL", ""},
        {"CDSUBGRPRODREL", QVariant(), "Grupo deve ser informado.", "CDSUBGRPRODREL", ""},
        {"CDGRTOTAPROD", "2", nullptr, "", "002"},
        {"CDGRTOTAPROD", QVariant(), nullptr, "", ""},
        {"CDGRTOTAPROD", "9", "Grupo de Totalização não cadastrado.", "CDGRTOTAPROD", ""},
        {"QTITEMORCEVE", -1.0, "Quantidade do item deve ser maior que zero.", "QTITEMORCEVE", ""},
        {"QTITEMORCEVE", 0.0, nullptr, "", "0"},
        {"VRITEMORCEVE", 1e10, "O valor deve estar entre 0 e 999999999.", "VRITEMORCEVE", ""},
    };
    openItems("0000000001");
    for (const Case& c : cases) {
        // Starts from a column that none of the cases is about, so that the selected column
        // afterwards shows where the refusal moved the grid.
        goToCell(0, "NMPRODUTO");
        lines().edit();
        setLine(c.field, c.value);
        if (c.error)
            ui().expectError(c.error);
        const bool posted = eventos::client::guard([&] { lines().post(); });
        EXPECT_EQ(c.error == nullptr, posted) << c.field << " " << c.value.toString().toStdString();
        if (c.error) {
            EXPECT_EQ(QString::fromLatin1(c.column), grid()->selectedField()) << c.error;
            EXPECT_EQ(items().tshItens, frm->pgcPadrao->currentWidget());
            lines().cancel();
        } else {
            EXPECT_EQ(QString::fromLatin1(c.stored), line(c.field));
        }
    }
    // Several faults: only the first is reported.
    lines().first();
    lines().edit();
    setLine("CDARVPROD", QString());
    setLine("CDSUBGRPRODREL", QStringLiteral("3"));
    setLine("QTITEMORCEVE", -2.0);
    ui().expectError("Produto deve ser informado.");
    eventos::client::guard([&] { lines().post(); });
    EXPECT_EQ(State::Edit, lines().state());
}

// The field has two readings: the group's name when the line is at rest, its code while the cell
// is open. The typed "2" is only in the editor, so the record still gives its old code,
// 0000000001. Leaving the cell pads the code, writes it and turns the display back to the name,
// now "Doces".
TEST_F(ItemsTest, TheReportGroupReadsAsItsNameAndAsItsCodeWhileEdited) {
    openItems("0000000001");
    const QModelIndex cell =
        grid()->model()->index(0, grid()->dataModel()->columnOfField("CDSUBGRPRODREL"));
    EXPECT_EQ("Salgados", cell.data().toString());
    goToCell(0, "CDSUBGRPRODREL");
    type("2");
    ASSERT_TRUE(grid()->isCellEditing());
    EXPECT_EQ("0000000001", lines().fieldByName("CDSUBGRPRODREL").displayText());
    key(Qt::Key_Tab);
    EXPECT_EQ("0000000002", line("CDSUBGRPRODREL"));
    EXPECT_EQ("Doces", lines().fieldByName("CDSUBGRPRODREL").displayText());
    EXPECT_EQ("Doces", cell.data().toString());
}

// --- sums ----------------------------------------------------------------------------------

TEST(ItemSums, GroupsCoverEveryLineAndOptionsTheirOwnPlusTheCommonLines) {
    struct Line {
        const char* group;
        const char* option;
        double value;
    };
    // In the first case group 001 adds 100 + 50 = 150 and group 002 has 30. The line without
    // option belongs to every option, so option 1 is 100 + 50 = 150 and option 2 is 100 + 30 =
    // 130. With no option in any line there are no option rows. Codes are joined in capitals:
    // "0a1" and "0A1" give one group of 3, the empty group keeps its own row, and option X is 1 +
    // 2 + 4 = 7.
    struct Case {
        const char* what;
        QList<Line> lines;
        QStringList groups, groupTotals, options, optionTotals;
    } cases[] = {
        {"A, B e C",
         {{"001", "", 100}, {"001", "1", 50}, {"002", "2", 30}},
         {"001", "002"},
         {"150", "30"},
         {"1", "2"},
         {"150", "130"}},
        {"sem opção", {{"001", "", 10}, {"002", "", 5}}, {"001", "002"}, {"10", "5"}, {}, {}},
        {"maiúsculas e vazio",
         {{"0a1", "x", 1}, {"0A1", "X", 2}, {"", "", 4}},
         {"", "0A1"},
         {"4", "3"},
         {"X"},
         {"7"}},
        {"nada", {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // Stand-alone sets, with no screen and no server: the sums are worked out from the lines
        // alone.
        BudgetSets s;
        s.createEmptyAtCreation();
        s.cdsOpcao.append(); // whatever was there goes
        s.cdsOpcao.fieldByName("NROPCAITOREV").setAsString("9");
        s.cdsOpcao.post();
        for (const Line& l : c.lines) {
            s.cdsItemOrcaAux.append();
            s.cdsItemOrcaAux.fieldByName("CDGRTOTAPROD").setAsString(l.group);
            s.cdsItemOrcaAux.fieldByName("NROPCAITOREV").setAsString(l.option);
            // A quantity of 1 and no discount make the line's total equal to its value.
            s.cdsItemOrcaAux.fieldByName("QTITEMORCEVE").setAsFloat(1);
            s.cdsItemOrcaAux.fieldByName("VRITEMORCEVE").setAsFloat(l.value);
            s.cdsItemOrcaAux.post();
        }
        SomaTotalizacaoEOpcao(s.cdsItemOrcaAux, s.cdsTotalizacao, s.cdsOpcao);
        EXPECT_EQ(c.groups, column(s.cdsTotalizacao, "CDGRTOTAPROD")) << c.what;
        EXPECT_EQ(c.groupTotals, column(s.cdsTotalizacao, "VRTOTAL")) << c.what;
        EXPECT_EQ(c.options, column(s.cdsOpcao, "NROPCAITOREV")) << c.what;
        EXPECT_EQ(c.optionTotals, column(s.cdsOpcao, "VRTOTAL")) << c.what;
    }
}

// LineSums can be kept up to date line by line instead of being rebuilt. The test takes out the
// only line of group 002 and option 2 and puts it back, then compares with a fresh rebuild. When a
// change could give another result than a rebuild, add and remove return false and leave the sums
// as they were; the caller then has to rebuild.
TEST(ItemSums, ALineTakenOutAndPutBackLeavesTheSumsAsARebuildUnlessTheOrderDecides) {
    using eventos::screen::LineSums;
    BudgetSets s;
    s.createEmptyAtCreation();
    auto add = [&](const char* group, const char* option, double value) {
        s.cdsItemOrcaAux.append();
        s.cdsItemOrcaAux.fieldByName("CDGRTOTAPROD").setAsString(group);
        s.cdsItemOrcaAux.fieldByName("NROPCAITOREV").setAsString(option);
        s.cdsItemOrcaAux.fieldByName("QTITEMORCEVE").setAsFloat(1);
        s.cdsItemOrcaAux.fieldByName("VRITEMORCEVE").setAsFloat(value);
        s.cdsItemOrcaAux.post();
    };
    add("001", "1", 0.1);
    add("001", "", 0.2);
    add("002", "2", 0.3);
    LineSums kept;
    kept.rebuild(s.cdsItemOrcaAux);
    // The positions of the fields are found once and handed to lineAt for each row read. Rows
    // count from 0, so row 2 is the third line added.
    const LineSums::Columns c(s.cdsItemOrcaAux);
    // The last line of option 2 and of group 002 out: both records go.
    ASSERT_TRUE(kept.remove(LineSums::lineAt(s.cdsItemOrcaAux, c, 2)));
    ASSERT_TRUE(kept.add(LineSums::lineAt(s.cdsItemOrcaAux, c, 2)));
    LineSums rebuilt;
    rebuilt.rebuild(s.cdsItemOrcaAux);
    kept.write(s.cdsTotalizacao, s.cdsOpcao);
    // Both results are written to the same two sets, so the first is copied out here before the
    // second write replaces it.
    const QStringList tot = column(s.cdsTotalizacao, "VRTOTAL"),
                      opc = column(s.cdsOpcao, "VRTOTAL");
    rebuilt.write(s.cdsTotalizacao, s.cdsOpcao);
    EXPECT_EQ(column(s.cdsTotalizacao, "VRTOTAL"), tot);
    EXPECT_EQ(column(s.cdsOpcao, "VRTOTAL"), opc);
    EXPECT_EQ((QStringList{"0.3", "0.3"}), tot); // whole cents: 0,1 + 0,2 is 0,3
    // 10 + 20 + 30 cents, held as a whole number. Adding 0,1 and 0,2 as doubles would not give
    // exactly 0,3.
    EXPECT_EQ(60, kept.itensCents());
    // Two spellings of one group: which one shows depends on the lines' order.
    add("0a1", "", 1);
    add("0A1", "", 2);
    kept.rebuild(s.cdsItemOrcaAux);
    EXPECT_FALSE(kept.remove(LineSums::lineAt(s.cdsItemOrcaAux, c, 4)));
    EXPECT_FALSE(kept.add(LineSums::lineAt(s.cdsItemOrcaAux, c, 3)));
    // 60 cents from the first three lines, 100 and 200 from the two spellings of the last group.
    EXPECT_EQ(360, kept.itensCents()); // refused changes change nothing
}

TEST_F(ItemsTest, EveryPostRebuildsBothSummaries) {
    openItems("0000000001");
    ASSERT_EQ((QStringList{"126.03", "33.78"}), column(items().cdsOpcao, "VRTOTAL"));
    // Line 2 (option-less, group 002, 2,53) doubles its quantity: 3 x 1,01 - 0,50 -> 5,56.
    lines().locate("NRITEMORCEVE", {"0000000002"});
    lines().edit();
    setLine("QTITEMORCEVE", 6.0);
    lines().post();
    EXPECT_EQ((QStringList{"001", "002"}), column(items().cdsTotalizacao, "CDGRTOTAPROD"));
    EXPECT_EQ((QStringList{"154.75", "5.56"}), column(items().cdsTotalizacao, "VRTOTAL"));
    EXPECT_EQ((QStringList{"1", "2"}), column(items().cdsOpcao, "NROPCAITOREV"));
    EXPECT_EQ((QStringList{"129.06", "36.81"}), column(items().cdsOpcao, "VRTOTAL"));
    EXPECT_EQ(grid()->model()->rowCount(), 3);
    EXPECT_EQ(items().dbgOpcao->model()->rowCount(), 2);
}

// The sums per group and per option show a budget's large totals whole
// ("1.234.567,89"), not cut to "1.234..." in a column narrower than its grid.
TEST_F(ItemsTest, TheSumGridsShowLargeTotalsWhole) {
    openItems("0000000001");
    // The form gets a real size and is shown, since column widths can only be judged once the
    // grids have been laid out.
    frm->resize(1280, 800);
    frm->show();
    QCoreApplication::processEvents();
    lines().locate("NRITEMORCEVE", {"0000000002"});
    lines().edit();
    setLine("QTITEMORCEVE", 1234567.0); // x 1,01 - 0,50 in option 2, group 002
    lines().post();
    QCoreApplication::processEvents();
    for (TDBGrid* g : {items().dbgTotalizacao, items().dbgOpcao}) {
        const int value = g->dataModel()->columnOfField(QStringLiteral("VRTOTAL"));
        ASSERT_GE(value, 0);
        int widest = 0;
        QString shown;
        // Looks for the text that takes the most pixels, which is not always the one with the most
        // characters.
        for (int r = 0; r < g->model()->rowCount(); ++r) {
            const QString text = g->model()->index(r, value).data().toString();
            const int w = g->fontMetrics().horizontalAdvance(text);
            if (w > widest) {
                widest = w;
                shown = text;
            }
        }
        // Makes sure the large total is really there before measuring: 1234567 x 1,01 - 0,50 is
        // 1.246.912,17, twelve characters long. The options add 123,50 or 31,25 to it and still
        // begin with "1.24".
        ASSERT_TRUE(shown.startsWith(QStringLiteral("1.24")) && shown.size() == 12)
            << g->objectName().toStdString() << " " << shown.toStdString();
        // The cell's text margins on both sides, as the grid's style draws them.
        EXPECT_GE(g->columnWidth(value), widest + 8)
            << g->objectName().toStdString() << " " << shown.toStdString();
        // The column may not be made wide enough by pushing part of the grid out of sight: nothing
        // is left to scroll sideways.
        EXPECT_EQ(0, g->horizontalScrollBar()->maximum()) << g->objectName().toStdString();
    }
}

// The sums kept post by post against a rebuild over every line of the budget
// as it stands after each step: what the summaries and the totals panel show
// must be what summing every line again gives.
TEST_F(ItemsTest, SumsKeptPostByPostEqualARebuildAfterEveryKindOfChange) {
    openItems("0000000001");
    // Finds the line by its item number, changes one field and posts, so each call is exactly one
    // change for the kept sums to follow.
    auto edit = [&](const char* item, const char* field, const QVariant& value) {
        ASSERT_TRUE(lines().locate("NRITEMORCEVE", {QString::fromLatin1(item)}));
        lines().edit();
        setLine(field, value);
        lines().post();
    };
    struct Step {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        // The deletion goes to the server at once, before anything else is pending.
        {"linha excluída",
         [&] {
             ASSERT_TRUE(lines().locate("NRITEMORCEVE", {QStringLiteral("0000000003")}));
             ui().expectQuestion(QStringLiteral("Confirma a exclusão do registro?"), mrYes);
             frm->sbtExcluirClick();
         }},
        {"quantidade", [&] { edit("0000000001", "QTITEMORCEVE", 7.0); }},
        {"preço com meio centavo", [&] { edit("0000000002", "VRITEMORCEVE", 1.115); }},
        {"desconto e acréscimo",
         [&] {
             edit("0000000002", "VRDESCITOREV", 0.335);
             edit("0000000002", "VRACREITOREV", 2.0);
         }},
        {"opção nova", [&] { edit("0000000001", "NROPCAITOREV", QStringLiteral("3")); }},
        {"opção de volta ao vazio", [&] { edit("0000000001", "NROPCAITOREV", QString()); }},
        {"opção outra vez", [&] { edit("0000000002", "NROPCAITOREV", QStringLiteral("2")); }},
        {"outro grupo de totalização",
         [&] { edit("0000000002", "CDGRTOTAPROD", QStringLiteral("001")); }},
        {"linha nova com opção", [&] { newLine("1.01.0004", "0000000001", "3"); }},
        {"linha nova sem opção", [&] { newLine("1.01.0005", "0000000001", ""); }},
        {"quantidade da linha nova", [&] { edit("0000000004", "QTITEMORCEVE", 2.5); }},
        {"edição cancelada",
         [&] {
             lines().first();
             lines().edit();
             setLine("QTITEMORCEVE", 99.0);
             lines().cancel();
         }},
        {"linha nova cancelada",
         [&] {
             frm->sbtIncluirClick();
             setLine("CDARVPROD", QStringLiteral("1.01.0006"));
             lines().cancel();
         }},
        {"de volta ao valor lido", [&] { edit("0000000001", "QTITEMORCEVE", 10.0); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        ASSERT_EQ(State::Browse, lines().state());
        // New sets at each step, filled from the lines themselves and not from the work copy, so
        // that an error in the kept sums or in the copy cannot reach the values they are compared
        // with.
        BudgetSets fresh;
        fresh.createEmptyAtCreation();
        fresh.cdsItemOrcaAux.copyFrom(lines());
        SomaTotalizacaoEOpcao(fresh.cdsItemOrcaAux, fresh.cdsTotalizacao, fresh.cdsOpcao);
        for (const char* f : {"CDGRTOTAPROD", "VRTOTAL"})
            EXPECT_EQ(column(fresh.cdsTotalizacao, f), column(items().cdsTotalizacao, f))
                << step.what << " " << f;
        for (const char* f : {"NROPCAITOREV", "VRTOTAL"})
            EXPECT_EQ(column(fresh.cdsOpcao, f), column(items().cdsOpcao, f))
                << step.what << " " << f;
        // The labour and hall sets are empty and the last two amounts are 0; only the total of the
        // items is compared with the panel.
        const auto t = eventos::screen::SomaTotais(fresh.cdsItemOrcaAux, fresh.cdsMaoObraAux,
                                                   fresh.cdsSalaoAux, 0, 0);
        EXPECT_NEAR(t.itens, eventos::client::parseNumber(items().nedTotalItem->text()), 1e-9)
            << step.what;
        // The work copy must follow insertions, deletions and cancelled lines too, not just the
        // amounts.
        EXPECT_EQ(lines().recordCount(), items().cdsItemOrcaAux.recordCount()) << step.what;
        EXPECT_TRUE(ui().errors().isEmpty()) << step.what;
    }
}

TEST_F(ItemsTest, AFailureInTheMiddleOfARebuildLeavesBothSummaryGridsDrawn) {
    openItems("0000000001");
    int posts = 0;
    // Stops the rebuild at the second group: 001 is already posted, 002 is about to be. The
    // options come after the groups, so none of them is written.
    items().cdsTotalizacao.beforePost = [&posts](DataSet&) {
        if (++posts == 2)
            eventos::client::MensErro(QStringLiteral("Falha ao somar."));
    };
    ui().expectError("Falha ao somar.");
    lines().first();
    lines().edit();
    setLine("QTITEMORCEVE", 1.0);
    EXPECT_FALSE(eventos::client::guard([&] { lines().post(); }));
    // The hook refers to a counter on this function's stack, while the set belongs to the screen
    // and lives on; it must be gone before the test returns.
    items().cdsTotalizacao.beforePost = nullptr;
    // The line is posted; the sums hold what was written before the failure.
    EXPECT_EQ(State::Browse, lines().state());
    // The record being added when the failure came was given up. Had the set stayed in Insert, or
    // its controls disabled, the grid would show nothing of the later sums.
    EXPECT_EQ(State::Browse, items().cdsTotalizacao.state());
    EXPECT_EQ((QStringList{"001"}), column(items().cdsTotalizacao, "CDGRTOTAPROD"));
    for (DataSet* s : {&items().cdsTotalizacao, &items().cdsOpcao})
        EXPECT_FALSE(s->controlsDisabled()) << s->name().toStdString();
    EXPECT_EQ(1, items().dbgTotalizacao->model()->rowCount());
    EXPECT_EQ(0, items().dbgOpcao->model()->rowCount());
}

// --- keys and drawing ---------------------------------------------------------------------

TEST_F(ItemsTest, TheDecimalCommaRuleJudgesTheTextAsItWillRead) {
    // A key is judged by the text it would produce, at the cursor and over the selection. A "9"
    // before "99999999,5" would give 999999999,5, past the limit, and is refused; a "0" before
    // nine nines is taken, since the value stays the same although the text has ten digits. A
    // comma over the selected ",5" replaces it, so it is not a second comma. Only in an empty cell
    // is a first comma refused.
    struct Case {
        const char* what;
        const char* start; // editor text before the key; nullptr: a closed cell
        int cursor;        // -1: at the end
        int selectLength;  // selected from the cursor
        const char* keys;
        const char* after;
    } cases[] = {
        {"vírgula na célula vazia", "", -1, 0, ",", ""},
        {"vírgula depois de 12", "12", -1, 0, ",", "12,"},
        {"segunda vírgula", "12,", -1, 0, ",", "12,"},
        {"nove noves mais um", "999999999", -1, 0, "5", "999999999"},
        {"oito noves e zero", "99999999", -1, 0, "0", "999999990"},
        {"zero à esquerda dos nove noves", "999999999", 0, 0, "0", "0999999999"},
        {"dígito à frente passa do limite", "99999999,5", 0, 0, "9", "99999999,5"},
        {"vírgula sobre a seleção", "12,5", 2, 2, ",", "12,"},
        {"vírgula no começo de um texto", "12", 0, 0, ",", ",12"},
        {"sinais e expoente", "1", -1, 0, "+-eE2", "12"},
    };
    openItems("0000000001");
    for (const Case& c : cases) {
        lines().first();
        goToCell(0, "QTITEMORCEVE");
        // This first key only serves to open the cell editor; its text is then replaced by the
        // case's starting text.
        type("1");
        QLineEdit* editor = grid()->cellEditor();
        ASSERT_NE(nullptr, editor) << c.what;
        editor->setText(QString::fromLatin1(c.start));
        editor->setCursorPosition(c.cursor < 0 ? editor->text().size() : c.cursor);
        if (c.selectLength)
            editor->setSelection(c.cursor, c.selectLength);
        type(QString::fromLatin1(c.keys));
        EXPECT_EQ(QString::fromLatin1(c.after), editor->text()) << c.what;
        key(Qt::Key_Escape);
        lines().cancel();
    }
}

TEST_F(ItemsTest, ATextThatIsNotANumberIsSaidSoAndPastesAreJudgedToo) {
    openItems("0000000001");
    goToCell(0, "VRITEMORCEVE");
    type("1.2");
    ASSERT_NE(nullptr, grid()->cellEditor());
    // Set in code, past the key filter, to get a text that typing would not be trusted to produce.
    // With the next key it would read "1.23,4", where the dot is not followed by three digits.
    grid()->cellEditor()->setText(QStringLiteral("1.23,"));
    ui().expectError(eventos::client::TextMatch::containing("não é um número"));
    type("4");
    EXPECT_EQ("1.23,", grid()->cellEditor()->text());

    struct Case {
        const char* clip;
        const char* error;
        const char* after;
    } pastes[] = {
        {"45,5", nullptr, "45,5"},
        {"abc", "não é um número", ""},
        {"1234567890", "O valor deve estar entre 0 e 999999999.", ""},
        {"-3", "O valor deve estar entre 0 e 999999999.", ""},
    };
    for (const Case& p : pastes) {
        // The same editor stays open through the cases. It is emptied first, so an empty text
        // afterwards means that the whole paste was refused and no part of it was kept.
        grid()->cellEditor()->clear();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(p.clip));
        if (p.error)
            ui().expectError(eventos::client::TextMatch::containing(p.error));
        key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(QString::fromLatin1(p.after), grid()->cellEditor()->text()) << p.clip;
    }

    // What reaches the cell by other roads is checked when the column is left.
    grid()->cellEditor()->setText(QStringLiteral("1000000000"));
    // setText clears the editor's modified mark. It is set again so that the text counts as
    // entered by the user when the column is left.
    grid()->cellEditor()->setModified(true);
    ui().expectError("O valor deve estar entre 0 e 999999999.");
    key(Qt::Key_Tab);
    EXPECT_EQ("VRITEMORCEVE", grid()->selectedField());
}

// Keys that do not belong are dropped one by one, and the others still land: "1e.E+0-1" leaves
// "1.01". The totalisation group lets the letter E through, but the signs are dropped there as
// well, so "0E+-" leaves "0E".
TEST_F(ItemsTest, TheLetterEIsKeptOutButOfTheTotalisationGroupAndSignsEverywhere) {
    struct Case {
        const char* column;
        const char* keys;
        const char* typed;
    } cases[] = {
        {"CDARVPROD", "1e.E+0-1", "1.01"},
        {"NROPCAITOREV", "e1+", "1"},
        {"QTITEMORCEVE", "2e-1", "21"},
        {"CDGRTOTAPROD", "0E+-", "0E"},
    };
    openItems("0000000001");
    for (const Case& c : cases) {
        goToCell(0, c.column);
        type(QString::fromLatin1(c.keys));
        ASSERT_NE(nullptr, grid()->cellEditor()) << c.column;
        EXPECT_EQ(QString::fromLatin1(c.typed), grid()->cellEditor()->text()) << c.column;
        key(Qt::Key_Escape);
        lines().cancel();
    }
}

// Ctrl+Delete is the screen's delete command (its question and deletion in
// the saving tests); Delete with other modifiers removes nothing.
TEST_F(ItemsTest, DeleteWithoutCtrlDoesNothingInTheItemGrid) {
    openItems("0000000001");
    goToCell(1, "NMPRODUTO");
    for (Qt::KeyboardModifiers m :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::AltModifier)})
        key(Qt::Key_Delete, m);
    EXPECT_EQ(3, lines().recordCount());
    // The record count alone would miss a line that was changed but not removed; no pending change
    // may be left either.
    EXPECT_EQ(0, lines().changeCount());
    EXPECT_EQ(State::Browse, lines().state());
    // In an open cell Delete edits the text as ever.
    goToCell(1, "NROPCAITOREV");
    type("12");
    grid()->cellEditor()->setCursorPosition(0);
    key(Qt::Key_Delete);
    EXPECT_EQ("2", grid()->cellEditor()->text());
    key(Qt::Key_Escape);
}

// Tries the ways a user can leave a line just begun. In each of them the line must disappear
// without a message, since the product check would otherwise complain about a code nobody started
// to type. The expected count is the three stored lines of budget 1.
TEST_F(ItemsTest, AnUntouchedNewLineIsDroppedInsteadOfPosted) {
    openItems("0000000001");
    struct Case {
        const char* how;
        std::function<void()> leave;
    } cases[] = {
        {"post", [&] { lines().post(); }},
        {"Up", [&] { key(Qt::Key_Up); }},
        {"another row", [&] { goToCell(2, "CDARVPROD"); }},
        {"the focus elsewhere", [&] { moveFocusTo(frm->header().dbePrecoBase); }},
    };
    for (const Case& c : cases) {
        frm->sbtIncluirClick();
        ASSERT_EQ(State::Insert, lines().state()) << c.how;
        // Its defaults alone do not make it worth keeping.
        EXPECT_FALSE(lines().modified()) << c.how;
        c.leave();
        EXPECT_NE(State::Insert, lines().state()) << c.how;
        EXPECT_EQ(3, lines().recordCount()) << c.how;
        EXPECT_EQ(0, lines().changeCount()) << c.how;
        EXPECT_TRUE(ui().errors().isEmpty())
            << c.how << ": " << ui().errors().join("; ").toStdString();
    }
}

// Most of the test asks the draw handler what it would paint, and only the last part looks at real
// pixels. The total of the first line is 1234,5 x 12,35 = 15246,075, shown as 15246,08. An empty
// number stays empty and is not drawn as 0,00.
TEST_F(ItemsTest, ServiceLinesDrawGreenAndNumbersRightAlignedInTheirEditFormat) {
    S().exec("UPDATE ITEMORCAEVENTO SET QTITEMORCEVE = 1234.5 WHERE NRORCAEVENTO = "
             "'0000000001' AND NRITEMORCEVE = '0000000001'");
    S().exec("UPDATE ITEMORCAEVENTO SET IDTIPOPRODOREV = 'S' WHERE NRORCAEVENTO = "
             "'0000000001' AND NRITEMORCEVE = '0000000002'");
    // A code stored without the literals of its picture.
    S().exec("UPDATE PRODUTO SET CDARVPROD = '1010002' WHERE CDPRODUTO = '0000000002'");
    eventos::client::setDBPict(0, QStringLiteral("9.99.9999;0; "));
    // Empties the mask however the test is left, also when an ASSERT returns early. It is declared
    // before the first ASSERT for that reason.
    struct Restore {
        ~Restore() { eventos::client::setDBPict(0, QString()); }
    } restore;
    openItems("0000000001");
    ASSERT_EQ((QStringList{"P", "S", "P"}), column(lines(), "IDTIPOPRODOREV"));
    // Calls the handler with a plain option and hands the option back, so that text, alignment and
    // colour can be compared without painting anything. The palette is copied from the grid,
    // because the handler changes only part of it.
    auto draw = [&](int row, const char* field) {
        QStyleOptionViewItem opt;
        opt.palette = grid()->palette();
        items().dbgItensOrcaDrawColumnCell(
            row, eventos::widgets::ColumnDef::of(QString::fromLatin1(field)), opt);
        return opt;
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    struct Case {
        int row;
        const char* field;
        const char* text;
        Qt::Alignment alignment;
        QColor colour;
    } cases[] = {
        {0, "QTITEMORCEVE", "1234,50", right, Qt::black}, // no thousands dot
        {0, "VRITEMORCEVE", "12,35", right, Qt::black},
        {0, "ValorTotal", "15246,08", right, Qt::black},
        {0, "QTADICORCEVE", "", right, Qt::black},
        {0, "NMPRODUTO", "Produto 1", left, Qt::black},
        {0, "CDSUBGRPRODREL", "Salgados", left, Qt::black},
        {1, "CDSUBGRPRODREL", "Salgados", left, QColor(0, 128, 0)},
        {1, "QTITEMORCEVE", "3,00", right, QColor(0, 128, 0)},
        {1, "VRDESCITOREV", "0,50", right, QColor(0, 128, 0)},
        {1, "CDARVPROD", "1.01.0002", left, QColor(0, 128, 0)}, // stored "1010002"
    };
    for (const Case& c : cases) {
        const QStyleOptionViewItem o = draw(c.row, c.field);
        EXPECT_EQ(QString::fromLatin1(c.text), o.text) << c.field << " " << c.row;
        EXPECT_EQ(c.alignment, o.displayAlignment) << c.field << " " << c.row;
        EXPECT_EQ(c.colour, o.palette.color(QPalette::Text)) << c.field << " " << c.row;
        EXPECT_EQ(grid()->palette().color(QPalette::ToolTipBase), o.backgroundBrush.color());
    }
    // On screen: the service line's text is green.
    goToCell(0, "NMPRODUTO");
    // The viewport is grabbed and not the whole grid, because visualRect gives its coordinates
    // within the viewport.
    const QImage image = grid()->viewport()->grab().toImage();
    const QRect cell = grid()->visualRect(
        grid()->model()->index(1, grid()->dataModel()->columnOfField("NMPRODUTO")));
    bool green = false;
    for (int x = cell.left(); x <= cell.right() && !green; ++x)
        for (int y = cell.top(); y <= cell.bottom() && !green; ++y)
            green = image.pixelColor(x, y).green() > 90 && image.pixelColor(x, y).red() < 60 &&
                    image.pixelColor(x, y).blue() < 60;
    EXPECT_TRUE(green);
}

// --- commands -----------------------------------------------------------------------------

TEST_F(ItemsTest, EditOnItensMovesToTheProductWithoutTheExitCheckOfTheColumnLeft) {
    openItems("0000000001");
    lines().first();
    goToCell(0, "CDGRTOTAPROD");
    type("9"); // a group that does not exist, not yet checked
    // Puts the "9" in the record without leaving the column, so its exit check has not run.
    grid()->commitCellEditor();
    frm->sbtAlterarClick();
    EXPECT_EQ("CDARVPROD", grid()->selectedField());
    EXPECT_EQ(State::Edit, lines().state());
    // The same "9" is refused when the line is posted. Here the command only moves the user to the
    // product, and the wrong group waits for that later check.
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
}

// --- money on every path: the checks leave the totals, the stored values and the calls right ---

TEST_F(ItemsTest, AnAbandonedProductCheckLeavesTheTotalsOfEveryLine) {
    openItems("0000000001");
    const QString itens = items().nedTotalItem->text();
    // 123,50 + 2,53 + 31,25, the three stored lines of budget 1.
    ASSERT_EQ(QStringLiteral("157,28"), itens);
    // A new line, a product typed and checked by Tab, then dropped with Esc.
    frm->sbtIncluirClick();
    type("1.01.0005");
    // Leaving the cell fills the new line with product 5, its price and groups. None of that may
    // reach the totals unless the line is posted.
    key(Qt::Key_Tab);
    ASSERT_EQ(QStringLiteral("1.01.0005"), line("CDARVPROD"));
    ui().expectQuestion("Deseja cancelar o item?", mrYes);
    key(Qt::Key_Escape);
    ASSERT_EQ(State::Browse, lines().state());
    // A hall posted on Dados Adicionais totals the work copies.
    DataSet& halls = frm->halls().cdsSalao;
    halls.append();
    halls.fieldByName("CDFILIAL").setAsString("0001");
    halls.fieldByName("NRORCAEVENTO").setAsString("0000000001");
    halls.fieldByName("NRSEQORCAEVE").setAsString("00");
    halls.fieldByName("CDSALAOEVEN").setAsString("999");
    halls.fieldByName("VRCOBRSALAO").setAsFloat(49.5);
    // The screen's checks are set aside for this one post, as the hall is made up for the test,
    // and are put back right after. What the screen does after a post still runs, and that is what
    // brings the totals up to date.
    const auto checks = std::exchange(halls.beforePost, nullptr);
    halls.post();
    halls.beforePost = checks;
    // Budget 1: items 157,28, labour 160,26, halls 750,50 + 49,50, header +100 -10,01.
    EXPECT_EQ(itens, items().nedTotalItem->text());
    // 157,28 + 160,26 + 800,00 + 89,99. An abandoned line left in the work copy would make this
    // total, and the count below, too high.
    EXPECT_EQ(QStringLiteral("1207,53"), items().nedTotLiq->text());
    EXPECT_EQ(3, items().cdsItemOrcaAux.recordCount());
}

TEST_F(ItemsTest, ADuplicateWithItsGroupStillInTheOpenCellIsRefusedAtConfirmation) {
    // Product 2 without a report group of its own: the typed code brings none.
    S().exec("UPDATE PRODUTO SET CDGRUPPROD = NULL, CDSUBGRPROD = NULL "
             "WHERE CDPRODUTO = '0000000002'");
    openItems("0000000001");
    // Budget 1 holds product 2 in group 0000000001 without option.
    frm->sbtIncluirClick();
    type("1.01.0002");
    key(Qt::Key_Tab); // the product check: no group yet
    // No message yet: without a report group the line is not the same as the stored one. It
    // becomes a duplicate only through the "1" typed next.
    ASSERT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
    goToCell(lines().recNo(), "CDSUBGRPRODREL");
    type("1"); // the cell stays open
    ASSERT_NE(nullptr, grid()->cellEditor());
    ui().expectError("Produto já cadastrado.");
    // The confirmation has to take the "1" out of the open cell first, pad it to 0000000001 and
    // only then compare the lines. Comparing before that would let the duplicate through.
    frm->sbtConfirmar->trigger();
    ui().verify();
    EXPECT_EQ(State::Insert, lines().state());
    const auto stored =
        storedRows("SELECT COUNT(*) FROM ITEMORCAEVENTO WHERE CDFILIAL = '0001' AND NRORCAEVENTO = "
                   "'0000000001' AND CDPRODUTO = '0000000002'");
    ASSERT_EQ(1, stored.size());
    // The line stored from the start, and no second one.
    EXPECT_EQ(1, stored[0][0].toInt());
}

// Budget 1's first line becomes product 5, quantity 4, price 25,00, discount
// 10,00 (10 % of 4 x 25,00); products 5 (25,00, 10 %) and 6 (10,00, 5 %).
TEST_F(ItemsTest, AnotherProductTypedOverAStoredLineTakesItsOwnDiscount) {
    S().exec("UPDATE ITEMORCAEVENTO SET CDPRODUTO = '0000000005', QTITEMORCEVE = 4, "
             "VRITEMORCEVE = 25, VRDESCITOREV = 10 WHERE NRORCAEVENTO = '0000000001' AND "
             "NRITEMORCEVE = '0000000001'");
    // The discount is worked out again when either the product or the quantity differs from what
    // is stored. Product 6 at the stored quantity gives 5 % of 4 x 10,00 = 2,00 and a total of
    // 38,00; at quantity 3 it gives 1,50 and 28,50. Product 5 typed over itself keeps its 10,00 at
    // quantity 4, and at quantity 2 gets 10 % of 50,00 = 5,00, a total of 45,00.
    struct Case {
        const char* what;
        const char* typed;
        double quantity;
        double price, discount, total; // after the post
    } cases[] = {
        {"product 6, stored quantity", "1.01.0006", 4, 10, 2, 38},
        {"product 6, another quantity", "1.01.0006", 3, 10, 1.5, 28.5},
        {"its own product, stored quantity: the discount stays", "1.01.0005", 4, 25, 10, 90},
        {"its own product, another quantity", "1.01.0005", 2, 25, 5, 45},
    };
    openItems("0000000001");
    for (const Case& c : cases) {
        lines().first();
        goToCell(0, "CDARVPROD");
        type(QString::fromLatin1(c.typed));
        key(Qt::Key_Tab);
        setLine("QTITEMORCEVE", c.quantity);
        setLine("VRITEMORCEVE", QVariant()); // cleared: the list's price
        lines().post();
        ASSERT_EQ(State::Browse, lines().state()) << c.what;
        EXPECT_DOUBLE_EQ(c.price, lines().fieldByName("VRITEMORCEVE").asFloat()) << c.what;
        EXPECT_DOUBLE_EQ(c.discount, lines().fieldByName("VRDESCITOREV").asFloat()) << c.what;
        EXPECT_DOUBLE_EQ(c.total, lines().fieldByName("ValorTotal").asFloat()) << c.what;
        // Back to the stored product, quantity and discount, which the next case is compared with.
        lines().cancelUpdates();
    }
    // The first case confirmed: the database holds 2,00.
    lines().first();
    goToCell(0, "CDARVPROD");
    type("1.01.0006");
    key(Qt::Key_Tab);
    // The quantity is left at the stored 4, so the new discount can only come from the change of
    // product.
    setLine("VRITEMORCEVE", QVariant());
    frm->sbtConfirmar->trigger();
    ASSERT_EQ(State::Browse, list().state());
    const auto stored = storedRows(
        "SELECT CDPRODUTO, VRITEMORCEVE, VRDESCITOREV FROM ITEMORCAEVENTO WHERE NRORCAEVENTO = "
        "'0000000001' AND NRITEMORCEVE = '0000000001'");
    ASSERT_EQ(1, stored.size());
    // Trimmed, so that a code the database returns padded with spaces still compares equal.
    EXPECT_EQ("0000000006", stored[0][0].toString().trimmed());
    EXPECT_DOUBLE_EQ(10, stored[0][1].toDouble());
    EXPECT_DOUBLE_EQ(2, stored[0][2].toDouble());
}

// Down leaves the cell and the row with one key. The product is checked on leaving the cell and
// again at the post, but the second check must manage without asking the server again.
TEST_F(ItemsTest, OneRowMoveChecksTheProductOnce) {
    openItems("0000000001");
    frm->sbtIncluirClick();
    type("1.01.0005");
    setLine("CDSUBGRPRODREL", QStringLiteral("0000000002"));
    // Read just before the key, so the calls made while opening the budget and starting the line
    // are not counted.
    const long long before = eventos::client::serverWaitTotals().calls;
    key(Qt::Key_Down); // leaves the product cell and the row: the line is posted
    ASSERT_EQ(State::Browse, lines().state());
    EXPECT_EQ(4, lines().recordCount());
    EXPECT_EQ(1, eventos::client::serverWaitTotals().calls - before);
}

// Numbers typed in the quantity cell of budget 1's first line (stored 10):
// the dot only separates thousands, letters never land, one message at most.
TEST_F(ItemsTest, NumbersTypedInACellReadAsMeantWithOneMessageAtMost) {
    // A dot counts as a thousands separator only with three digits after it: "1.500" is 1500,
    // while "1.5" and "12.5" are refused rather than read as 1,5, 15 or 125. Letters are dropped
    // while typing, so "2x,5" becomes "2,5" and needs no message. After a refusal the record still
    // holds the stored 10.
    struct Case {
        const char* keys;
        const char* inCell; // the cell editor's text before Tab
        const char* error;  // the one message, or nullptr
        double quantity;    // the line's quantity after Tab
    } cases[] = {
        {"1.500", "1.500", nullptr, 1500},
        {"1.500,5", "1.500,5", nullptr, 1500.5},
        {"1500", "1500", nullptr, 1500},
        {"1,5", "1,5", nullptr, 1.5},
        {"abc1", "1", nullptr, 1},
        {"2x,5", "2,5", nullptr, 2.5},
        {"1.5", "1.5", "\"1.5\" não é um número: o ponto separa os milhares", 10},
        {"12.5", "12.5", "\"12.5\" não é um número: o ponto separa os milhares", 10},
    };
    openItems("0000000001");
    for (const Case& c : cases) {
        lines().first();
        goToCell(0, "QTITEMORCEVE");
        type(QString::fromLatin1(c.keys));
        ASSERT_NE(nullptr, grid()->cellEditor()) << c.keys;
        EXPECT_EQ(QString::fromLatin1(c.inCell), grid()->cellEditor()->text()) << c.keys;
        if (c.error)
            ui().expectError(eventos::client::TextMatch::containing(QString::fromUtf8(c.error)));
        key(Qt::Key_Tab);
        // Checked within each case, so a message that did not come is reported against the keys
        // that should have caused it.
        ui().verify();
        EXPECT_DOUBLE_EQ(c.quantity, lines().fieldByName("QTITEMORCEVE").asFloat()) << c.keys;
        if (c.error) {
            // Refused: the cell keeps what was typed for the user to correct.
            EXPECT_EQ("QTITEMORCEVE", grid()->selectedField()) << c.keys;
            ASSERT_NE(nullptr, grid()->cellEditor()) << c.keys;
            EXPECT_EQ(QString::fromLatin1(c.inCell), grid()->cellEditor()->text()) << c.keys;
            // Closes the refused cell without judging its text again; otherwise leaving it for the
            // next case would bring the same message once more.
            key(Qt::Key_Escape);
        }
        lines().cancel();
    }
}

// Confirmar with "1.5" still in the open quantity cell: one message, nothing
// stored, and the cell keeps what was typed for the user to correct.
TEST_F(ItemsTest, ConfirmingWithARefusedNumberInTheOpenCellSaysSoOnce) {
    openItems("0000000001");
    lines().first();
    goToCell(0, "QTITEMORCEVE");
    type(QStringLiteral("1.5"));
    ASSERT_NE(nullptr, grid()->cellEditor());
    ui().expectError(eventos::client::TextMatch::containing(
        QStringLiteral("\"1.5\" não é um número: o ponto separa os milhares")));
    frm->sbtConfirmar->trigger();
    QCoreApplication::processEvents();
    ui().verify();
    // The message box over the window takes the focus from the cell editor.
    QWidget box;
    box.show();
    QApplication::setActiveWindow(&box);
    box.setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    box.close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui().errors().size() <= 1) << ui().errors().join(" | ").toStdString();
    // The header is still being changed: the refused number stopped the confirmation before it
    // could finish.
    EXPECT_NE(State::Browse, list().state());
    ASSERT_NE(nullptr, grid()->cellEditor());
    EXPECT_EQ(QStringLiteral("1.5"), grid()->cellEditor()->text());
}
