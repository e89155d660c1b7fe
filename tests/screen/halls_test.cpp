// The halls of a budget on a live server, typed into the Dados Adicionais
// grid: codes padded and checked once per budget, a typed code that brings the
// name and, while the line has none, the hall's value, the copy with the hall total, the page shown
// again, the page closed with the list; and the hall value spread into the
// unit prices of the items.
#include "tests/screen/labour_halls_support.h"

#include "platform/client/abort.h"
#include "platform/client/helpers.h"

#include <QSignalBlocker>
#include <QTabBar>

using namespace eventos::testing;
using eventos::client::mrYes;
using eventos::dataset::State;
using eventos::screen::unit;

namespace {

// Each case starts on the Dados Adicionais page with a budget that has two halls, 001 worth 500
// and 002 worth 250.50, together 750.50. Most expected totals below build on these numbers.
class HallsTest : public GridPageTest {
  public: // the cases' lambdas reach the helpers through a reference
    void SetUp() override {
        GridPageTest::SetUp();
        // Goes no further if the base fixture failed, because frm may not be ready to show a page.
        if (HasFatalFailure())
            return;
        showPage(frm->halls().tshDadosAdic);
    }
    DataSet& sa() { return frm->halls().cdsSalao; }
    // The copy of the hall lines that carries the TOTALSALAO aggregate. Checking it next to sa()
    // shows whether the two stay in step.
    DataSet& aux() { return frm->halls().cdsSalaoAux; }
    eventos::widgets::TDBGrid* grid() { return frm->halls().dbgSalao; }
    QString field(const char* name) {
        return sa().fieldByName(QString::fromLatin1(name)).asString();
    }
    double total() { return aux().aggregateValue("TOTALSALAO").toDouble(); }
    void showBudget(const char* numero) {
        // Selecting the budget in the list is followed by the navigator's click handler, and
        // pending events are delivered before anyone reads the hall lines.
        goToBudget(numero);
        frm->dbnPadraoClick();
        QCoreApplication::processEvents();
    }
    void backToStored() {
        // The order matters: an open line is cancelled first, then cancelUpdates() drops the lines
        // already posted but not sent, and the header's own edit is ended last.
        if (sa().isEditing())
            sa().cancel();
        sa().cancelUpdates();
        if (list().isEditing())
            list().cancel();
    }
    // A hall line put straight into the set, posted through the checks.
    void addHall(const QString& code, const QVariant& value) {
        sa().append();
        sa().fieldByName("CDSALAOEVEN").setAsString(code);
        sa().fieldByName("VRCOBRSALAO").setValue(value);
        // Returns normally even when the post is refused, leaving the line open, so callers must
        // look at the state of the set to know the outcome.
        postAsTyped(sa());
    }
};

} // namespace

TEST_F(HallsTest, ATypedCodeIsPaddedAndBringsTheNameAndTheHallsValue) {
    ASSERT_EQ(2, sa().recordCount());
    ASSERT_DOUBLE_EQ(750.5, total());
    frm->sbtIncluirClick();
    ASSERT_EQ(State::Insert, sa().state());
    EXPECT_EQ(QStringLiteral("CDSALAOEVEN"), grid()->selectedField());
    EXPECT_EQ(QStringLiteral("0001"), field("CDFILIAL"));
    EXPECT_EQ(QStringLiteral("00"), field("NRSEQORCAEVE"));
    type("7");
    press(Qt::Key_Tab);
    EXPECT_EQ(QStringLiteral("007"), field("CDSALAOEVEN"));
    EXPECT_EQ(QStringLiteral("Salão 7"), field("NMSALAOEVEN"));
    // Hall 7 has no price in the base: its value is 0, there to be typed.
    EXPECT_FALSE(sa().fieldByName("VRCOBRSALAO").isNull());
    EXPECT_DOUBLE_EQ(0, sa().fieldByName("VRCOBRSALAO").asFloat());
    // Tab passes over the name, which is never typed into.
    EXPECT_EQ(QStringLiteral("VRCOBRSALAO"), grid()->selectedField());
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QStringLiteral("CDSALAOEVEN"), grid()->selectedField());
    goToCell(grid(), sa().recNo(), QStringLiteral("NMSALAOEVEN"));
    type("x");
    EXPECT_FALSE(grid()->isCellEditing());
    EXPECT_EQ(QStringLiteral("Salão 7"), field("NMSALAOEVEN"));
    press(Qt::Key_Tab);
    EXPECT_EQ(QStringLiteral("VRCOBRSALAO"), grid()->selectedField());
    type("150,5");
    press(Qt::Key_Down); // leaving the row stores the line
    ASSERT_EQ(State::Browse, sa().state());
    EXPECT_EQ(3, aux().recordCount());
    EXPECT_DOUBLE_EQ(901, total());
}

// A code typed by hand brings the hall's value as a pick does while the line
// has none (empty or 0); a value typed stays, and so does a stored line's
// when its own code is typed again.
TEST_F(HallsTest, ATypedCodeBringsTheHallsValueWhenTheLineHasNone) {
    struct {
        const char* name;
        QVariant before; // the line's value before the code is typed
        const char* code;
        double expected;
    } cases[] = {
        {"empty", QVariant(), "5", 950},
        {"zero", 0.0, "6", 600},
        {"typed before", 150.5, "5", 150.5},
    };
    // Halls 5 and 6, not in the budget, priced in base 01.
    for (const auto& [hall, price] : {std::pair{5, 950.0}, std::pair{6, 600.0}}) {
        const QString product = QString::number(800 + hall).rightJustified(10, QLatin1Char('0'));
        server_->exec(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, "
                                     "SGUNIDADE, IDTIPOPRODOREV, CDSALAOEVEN) VALUES (?, ?, ?, "
                                     "'UN', 'S', ?)"),
                      {product, QStringLiteral("8.01.%1").arg(hall, 4, 10, QLatin1Char('0')),
                       QStringLiteral("Locação do salão %1").arg(hall),
                       LiveServer::hallCode(hall)});
        server_->exec(QStringLiteral("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, "
                                     "DTINIVIGPRECO, QTCONVINIPRECO, VRITEPREBASE) VALUES ('01', "
                                     "?, '2020-01-01', 0, ?)"),
                      {product, price});
    }
    for (const auto& c : cases) {
        frm->sbtIncluirClick();
        sa().fieldByName("VRCOBRSALAO").setValue(c.before);
        ASSERT_EQ(QStringLiteral("CDSALAOEVEN"), grid()->selectedField()) << c.name;
        type(QString::fromLatin1(c.code));
        press(Qt::Key_Tab);
        EXPECT_TRUE(ui().errors().isEmpty()) << c.name;
        EXPECT_DOUBLE_EQ(c.expected, sa().fieldByName("VRCOBRSALAO").asFloat()) << c.name;
        sa().cancel();
    }
    // A stored line keeps its value when its own code is typed again.
    sa().first();
    const double stored = sa().fieldByName("VRCOBRSALAO").asFloat();
    const QString own = field("CDSALAOEVEN");
    goToCell(grid(), 0, QStringLiteral("CDSALAOEVEN"));
    type(own);
    press(Qt::Key_Tab);
    EXPECT_TRUE(ui().errors().isEmpty());
    EXPECT_DOUBLE_EQ(stored, sa().fieldByName("VRCOBRSALAO").asFloat());
    backToStored();
}

TEST_F(HallsTest, OnlyAPickBringsTheHallsPriceForThePriceBaseAndGuestsTyped) {
    frm->sbtIncluirClick();
    // The dialog is answered by the script, which must be set before the button is clicked. The
    // lambda sees the halls on offer and returns true on the one to pick.
    ui().expectPick(
        [](DataSet& s) {
            EXPECT_EQ(20, s.recordCount());
            return s.fieldByName("CDSALAOEVEN").asString() == "002";
        },
        "Salão");
    grid()->clickEditButton();
    EXPECT_EQ(QStringLiteral("002"), field("CDSALAOEVEN"));
    EXPECT_EQ(QStringLiteral("Salão 2"), field("NMSALAOEVEN"));
    EXPECT_DOUBLE_EQ(800, sa().fieldByName("VRCOBRSALAO").asFloat());
    sa().cancel();

    // Another price base typed in the Itens page's bar: no hall is priced there.
    frm->sbtIncluirClick();
    // The price base is set in the edit and not stored, which shows that the lookup reads what is
    // on screen. Where the base has no price for the hall the value becomes 0, not null.
    frm->header().dbePrecoBase->setText(QStringLiteral("02"));
    ui().expectPick([](DataSet& s) { return s.fieldByName("CDSALAOEVEN").asString() == "001"; },
                    "Salão");
    grid()->clickEditButton();
    EXPECT_DOUBLE_EQ(0, sa().fieldByName("VRCOBRSALAO").asFloat());
    sa().cancel();

    // The guest count as typed, not as stored: an empty one is said.
    frm->sbtIncluirClick();
    // The valid price base is put back so that the guest count is the only thing missing.
    frm->header().dbePrecoBase->setText(QStringLiteral("01"));
    frm->header().dbeQtConv->setText(QString());
    ui().expectError("Número de convidados deve ser informado.");
    grid()->clickEditButton();
    // No pick is scripted here: the message comes before any dialog, and the new line stays
    // without a code.
    EXPECT_TRUE(sa().fieldByName("CDSALAOEVEN").isNull());
}

TEST_F(HallsTest, AHallOccursOnceInABudgetAndMustBeKnown) {
    struct Case {
        const char* what;
        // The lambdas capture nothing and receive the fixture as an argument, so the table holds
        // only data and actions.
        std::function<void(HallsTest&)> act;
        const char* error; // nullptr: accepted
        const char* kept;  // the code the line holds afterwards
    } cases[] = {
        {"a hall the budget has", [](HallsTest& t) { t.addHall("1", 10.0); },
         "Salão já cadastrado.", "001"},
        {"a new hall", [](HallsTest& t) { t.addHall("3", 10.0); }, nullptr, "003"},
        {"no code, even for the first line", [](HallsTest& t) { t.addHall("", 10.0); },
         "Código do salão deve ser informado.", ""},
        {"a code the server does not know", [](HallsTest& t) { t.addHall("99", 10.0); },
         "Não há salão cadastrado.", "099"},
        {"a line changed to another line's hall",
         [](HallsTest& t) {
             // The set is moved to hall 002 first, so the edit hits a known line. An ASSERT inside
             // the lambda leaves only the lambda.
             ASSERT_TRUE(t.sa().locate("CDSALAOEVEN", {"002"}));
             t.sa().edit();
             t.sa().fieldByName("CDSALAOEVEN").setAsString("1");
             postAsTyped(t.sa());
         },
         "Salão já cadastrado.", "001"},
        {"a line's own hall typed again and its value changed",
         [](HallsTest& t) {
             ASSERT_TRUE(t.sa().locate("CDSALAOEVEN", {"002"}));
             t.sa().edit();
             // "2" is padded to 002, the code this line already holds. The duplicate check has to
             // skip the line being edited, or no hall's value could be changed after its code was
             // typed again.
             t.sa().fieldByName("CDSALAOEVEN").setAsString("2");
             t.sa().fieldByName("VRCOBRSALAO").setAsFloat(99);
             postAsTyped(t.sa());
         },
         nullptr, "002"},
        {"a line changed to a hall the budget does not have",
         [](HallsTest& t) {
             ASSERT_TRUE(t.sa().locate("CDSALAOEVEN", {"002"}));
             t.sa().edit();
             t.sa().fieldByName("CDSALAOEVEN").setAsString("4");
             postAsTyped(t.sa());
         },
         nullptr, "004"},
    };
    for (const Case& c : cases) {
        // Shows the budget afresh for every case, and the count below confirms that nothing from
        // the previous case is left.
        showBudget("0000000001");
        ASSERT_EQ(2, sa().recordCount());
        if (c.error)
            ui().expectError(c.error);
        c.act(*this);
        // Verified inside the loop, so a message that never came is reported in the case that
        // expected it.
        ui().verify();
        // A refused line stays open with its padded code for correction, while an accepted one is
        // posted. An empty code is the exception to the padding and stays empty.
        EXPECT_EQ(c.error != nullptr, sa().isEditing()) << c.what;
        EXPECT_EQ(QString::fromLatin1(c.kept), field("CDSALAOEVEN")) << c.what;
        if (!c.error) {
            // The expected name follows from the code: "003" becomes 3 and so "Salão 3". A refused
            // line may hold any name and is not checked.
            EXPECT_EQ(QStringLiteral("Salão %1").arg(QString::fromLatin1(c.kept).toInt()),
                      field("NMSALAOEVEN"))
                << c.what;
        }
        backToStored();
    }
}

TEST_F(HallsTest, AnUnknownCodeTypedIsRefusedWhenTheColumnIsLeft) {
    frm->sbtIncluirClick();
    ui().expectError("Não há salão cadastrado.");
    // Here the check runs when the column is left, not at the post. The code is already padded to
    // 055 when it is refused, the cursor stays on it and the line stays open.
    type("55");
    press(Qt::Key_Tab);
    ui().verify();
    EXPECT_EQ(QStringLiteral("CDSALAOEVEN"), grid()->selectedField());
    EXPECT_EQ(QStringLiteral("055"), field("CDSALAOEVEN"));
    EXPECT_EQ(State::Insert, sa().state());
}

TEST_F(HallsTest, ADeletedHallLeavesTheCopyAndMayBeAddedAgain) {
    ASSERT_TRUE(sa().locate("CDSALAOEVEN", {"001"}));
    // The removal is not sent to the server, yet hall 001 no longer counts as taken. Without its
    // 500 the total is 250.50, and adding it again at 300 makes 550.50.
    sa().remove();
    EXPECT_EQ(1, aux().recordCount());
    EXPECT_DOUBLE_EQ(250.5, total());
    addHall("1", 300.0);
    EXPECT_EQ(State::Browse, sa().state());
    EXPECT_DOUBLE_EQ(550.5, total());
}

// Showing a page again must not fetch the stored halls over lines that are posted but not yet
// confirmed. The three cases differ in whether the budget has lines and whether the server knows
// it at all.
TEST_F(HallsTest, HallsPostedButNotConfirmedSurviveThePageShownAgain) {
    struct Case {
        const char* what;
        const char* numero; // nullptr: a new budget
    } cases[] = {
        {"a budget with lines", "0000000001"},
        {"a budget without lines", "0000000002"},
        {"a new budget", nullptr},
    };
    for (const Case& c : cases) {
        if (c.numero) {
            showBudget(c.numero);
            frm->sbtAlterarClick();
            ASSERT_EQ(State::Edit, list().state()) << c.what;
        } else {
            showPage(frm->tshFormulario);
            frm->sbtIncluirClick();
            ASSERT_EQ(State::Insert, list().state()) << c.what;
            list().fieldByName("QTCONVORCEVE").setAsFloat(120);
            showPage(frm->halls().tshDadosAdic);
        }
        // Taken per case, because the number of stored halls differs between the budgets.
        const int before = sa().recordCount();
        addHall("5", 42.0);
        ASSERT_EQ(State::Browse, sa().state()) << c.what;
        // Leaves for the Itens and labour pages and returns to the halls, so the hall page is
        // shown a second time with the new line pending.
        for (QWidget* p :
             {frm->items().tshItens, frm->labour().tshMaoObra, frm->halls().tshDadosAdic}) {
            showPage(p);
            // Showing the labour page can leave a line of its own open there; it is cancelled so
            // that it does not take part in the next page change.
            if (p == frm->labour().tshMaoObra && frm->labour().cdsMaoObra.isEditing())
                frm->labour().cdsMaoObra.cancel();
        }
        // Exactly one more than before: a reload would lose the line, and merging it in twice
        // would give two.
        EXPECT_EQ(before + 1, sa().recordCount()) << c.what;
        EXPECT_TRUE(sa().locate("CDSALAOEVEN", {"005"})) << c.what;
        EXPECT_EQ(before + 1, aux().recordCount()) << c.what;
        // Clean-up for the next case: open detail lines are cancelled first and the header last.
        // Since cancel() ends only an open edit, the posted hall 005 has to go through
        // cancelUpdates() below.
        for (DataSet* s : frm->sets().all())
            if (s->active() && s->isEditing() && s != &list())
                s->cancel();
        list().cancel();
        for (DataSet* s : {&sa(), &frm->labour().cdsMaoObra, &frm->items().cdsItemOrca})
            if (s->active())
                s->cancelUpdates();
        showPage(frm->tshFolhaDados);
    }
}

TEST_F(HallsTest, WithTheListClosedNoHallLineCanBeStarted) {
    // Putting the focus on the branch code closes the list, which the ASSERT confirms before the
    // real checks start.
    frm->header().medCdFilial->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    ASSERT_FALSE(list().active());
    EXPECT_FALSE(frm->isPageEnabled(frm->halls().tshDadosAdic));
    // The disabled page already keeps users out; this calls the set directly to show that it
    // refuses a line without a header by itself, and that no half-started line remains.
    EXPECT_THROW(sa().insert(), eventos::client::SilentAbort);
    EXPECT_FALSE(sa().isEditing());
}

namespace {

class SpreadTest : public GridPageTest {
  protected:
    void SetUp() override {
        GridPageTest::SetUp();
        if (HasFatalFailure())
            return;
        showPage(frm->items().tshItens);
    }
    void spread() {
        ASSERT_TRUE(frm->spbConsSalPreItens->isEnabled());
        frm->spbConsSalPreItens->trigger();
        QCoreApplication::processEvents();
    }
};

} // namespace

// Budget 1: items 157,28, labour 160,26, halls 750,50, header +100,00 -10,01:
// a net total of 1.158,03. The smallest quantity is 1,5 units: the spread may
// move the net total by half a cent per unit of it and the half cent its line
// total rounds, 0,0125 at most.
constexpr double kSpreadBound = 0.005 * 1.5 + 0.005 + 1e-9;

TEST_F(SpreadTest, TheHallValueGoesIntoTheUnitPricesOnceAndTheScreenShowsIt) {
    const double hall = frm->halls().cdsSalaoAux.aggregateValue("TOTALSALAO").toDouble();
    ASSERT_DOUBLE_EQ(750.5, hall);
    ASSERT_EQ(QStringLiteral("1158,03"), frm->items().nedTotLiq->text());
    const double totalBefore = eventos::client::parseNumber(frm->items().nedTotalItem->text());
    ui().expectNote("Cálculo do valor unitário realizado com sucesso.");
    spread();
    ui().verify();
    ASSERT_FALSE(ui().shown().isEmpty());
    // The note comes while the work is under way, the indicator off the screen.
    EXPECT_FALSE(ui().shown().last().busy);
    EXPECT_EQ(0, ui().busyDepth());
    // Lines, halls and totals as the server holds them now.
    EXPECT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    EXPECT_DOUBLE_EQ(0, frm->halls().cdsSalaoAux.aggregateValue("TOTALSALAO").toDouble());
    EXPECT_EQ(QStringLiteral("0,00"), frm->items().nedTotSalao->text());
    EXPECT_NEAR(totalBefore + hall, eventos::client::parseNumber(frm->items().nedTotalItem->text()),
                kSpreadBound);
    EXPECT_NEAR(1158.03, eventos::client::parseNumber(frm->items().nedTotLiq->text()),
                kSpreadBound);

    // A second spread finds the value in the items already, says so and changes nothing.
    const QStringList prices = columnOf(frm->items().cdsItemOrca, "VRITEMORCEVE");
    ui().expectError(eventos::client::TextMatch::containing(
        "Nenhum valor foi distribuído: o valor dos salões (750,50) já está nos valores "
        "unitários dos itens"));
    spread();
    ui().verify();
    EXPECT_TRUE(ui().notes().size() == 1) << "no second success";
    EXPECT_EQ(0, ui().busyDepth());
    EXPECT_EQ(prices, columnOf(frm->items().cdsItemOrca, "VRITEMORCEVE"));
}

TEST_F(SpreadTest, ASpreadThatMovesNothingSaysWhyAndReportsNoSuccess) {
    server_->exec(QStringLiteral("UPDATE ITEMORCAEVENTO SET QTITEMORCEVE = 0 WHERE "
                                 "NRORCAEVENTO = '0000000001'"));
    struct Case {
        const char* numero;
        const char* says;
    } cases[] = {
        {"0000000007", "Nenhum valor foi distribuído: o orçamento não tem valor de salão"},
        {"0000000001", "Nenhum valor foi distribuído: o orçamento não tem item com quantidade "
                       "maior que zero para receber o valor dos salões (750,50)"},
    };
    for (const Case& c : cases) {
        goToBudget(c.numero);
        frm->dbnPadraoClick();
        const QStringList prices = columnOf(frm->items().cdsItemOrca, "VRITEMORCEVE");
        ui().expectError(eventos::client::TextMatch::containing(c.says));
        spread();
        ui().verify();
        EXPECT_TRUE(ui().notes().isEmpty()) << c.numero;
        EXPECT_EQ(0, ui().busyDepth()) << c.numero;
        EXPECT_EQ(QString::fromLatin1(c.numero), current("NRORCAEVENTO"));
        EXPECT_EQ(prices, columnOf(frm->items().cdsItemOrca, "VRITEMORCEVE")) << c.numero;
    }
}

// After the spread, budget 1 is re-priced on screen twice: by a new guest
// count (base 01 prices its products as its lines hold them), then by a new
// product base (03). Each time the hall money stays in the net total.
TEST_F(SpreadTest, ARepricingAfterASpreadKeepsTheHallMoneyInTheTotals) {
    server_->exec(QStringLiteral("INSERT INTO PRECOBASE VALUES ('03', 'Tabela de verão')"));
    const struct {
        const char* base;
        int product;
        double price;
    } prices[] = {{"01", 1, 12.35}, {"01", 2, 1.01}, {"01", 3, 20},
                  {"03", 1, 15},    {"03", 2, 2},    {"03", 3, 22.5}};
    for (const auto& p : prices)
        server_->exec(QStringLiteral("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, "
                                     "DTINIVIGPRECO, QTCONVINIPRECO, VRITEPREBASE) VALUES (?, ?, "
                                     "'2000-01-01', 0, ?)"),
                      {QString::fromLatin1(p.base), LiveServer::productCode(p.product), p.price});
    ui().expectNote("Cálculo do valor unitário realizado com sucesso.");
    spread();
    ui().verify();
    auto liquido = [this] { return eventos::client::parseNumber(frm->items().nedTotLiq->text()); };
    ASSERT_NEAR(1158.03, liquido(), kSpreadBound);

    // 150 guests become 160; the quantities stay.
    showPage(frm->tshFormulario);
    QLineEdit* guests = frm->header().dbeQtConv;
    moveFocusTo(guests);
    guests->selectAll();
    QTest::keyClicks(guests, "160");
    ui().expectQuestion(eventos::client::TextMatch::containing("quantidade de convidados"),
                        eventos::client::mrYes)
        .expectChoice(eventos::client::mrFirstCaption);
    frm->sbtConfirmar->trigger();
    ui().verify();
    ASSERT_EQ(State::Browse, list().state());
    showPage(frm->items().tshItens);
    EXPECT_NEAR(1158.03, liquido(), kSpreadBound) << "re-priced by the guests";

    // Base 03 from the Preço Base edit, confirmed from there: items 190,50 at
    // its prices, labour 160,26, the hall's 750,50, +100,00 -10,01.
    QLineEdit* base = frm->header().dbePrecoBase;
    moveFocusTo(base);
    base->selectAll();
    QTest::keyClicks(base, "3");
    frm->sbtConfirmar->trigger();
    ui().verify();
    ASSERT_EQ(State::Browse, list().state());
    EXPECT_EQ(QStringLiteral("03"), current("CDPRECOBASE"));
    EXPECT_NEAR(1191.25, liquido(), kSpreadBound) << "re-priced by the base";
    EXPECT_EQ(QStringLiteral("0,00"), frm->items().nedTotSalao->text());
    const auto kept = storedRows(QStringLiteral(
        "SELECT VRSALDIORCEVE FROM ORCAEVENTO WHERE CDFILIAL = '0001' AND NRORCAEVENTO = "
        "'0000000001'"));
    ASSERT_EQ(1, kept.size());
    EXPECT_DOUBLE_EQ(750.5, kept[0][0].toDouble());
}

TEST_F(SpreadTest, AGuestCountThatIsNoNumberStopsBeforeTheServerAndSaysSo) {
    const QStringList prices = columnOf(frm->items().cdsItemOrca, "VRITEMORCEVE");
    // Set as text in the edit only. The message has to quote the offending text, and the success
    // note must not appear.
    frm->header().dbeQtConv->setText(QStringLiteral("muitos"));
    ui().expectError(eventos::client::TextMatch::containing("muitos"));
    spread();
    ui().verify();
    EXPECT_TRUE(ui().notes().isEmpty());
    EXPECT_EQ(0, ui().busyDepth());
    frm->sbtVerificarClick();
    EXPECT_EQ(prices, columnOf(frm->items().cdsItemOrca, "VRITEMORCEVE"));
}

TEST_F(HallsTest, InsertFromTheNameColumnStartsALine) {
    goToCell(grid(), 0, "NMSALAOEVEN");
    // The name column takes no typing, but the Insert key must still start a line from there.
    press(Qt::Key_Insert);
    EXPECT_EQ(State::Insert, sa().state());
    sa().cancel();
}

TEST_F(HallsTest, ANewRowNobodyTypedIntoGoesAwayWhenTheGridIsLeft) {
    frm->sbtIncluirClick();
    ASSERT_EQ(State::Insert, sa().state());
    // Moving the focus out of the grid drops the untouched line. The branch and sequence filled in
    // at the start do not count as typing, so no change is left to send.
    moveFocusTo(frm->pgcPadrao->tabBar());
    EXPECT_EQ(State::Browse, sa().state());
    EXPECT_EQ(2, sa().recordCount());
    EXPECT_EQ(0, sa().changeCount());
}

TEST_F(SpreadTest, AFailureOfTheServerIsShownWithoutTheNoteAndTheIndicatorOff) {
    goToBudget("0000000010");
    frm->dbnPadraoClick();
    // Another user removed the budget meanwhile.
    server_->exec(QStringLiteral("DELETE FROM ORCAEVENTO WHERE CDFILIAL = '0001' AND "
                                 "NRORCAEVENTO = '0000000010'"));
    ui().expectError(eventos::client::TextMatch::containing("0000000010"));
    // Calling the handler through guard() instead of triggering the action makes the outcome
    // visible: false means that it was aborted. The indicator must be off again on this path too,
    // and the screen stays on the same budget.
    EXPECT_FALSE(eventos::client::guard([this] { frm->halls().spbConsSalPreItensClick(); }));
    ui().verify();
    EXPECT_TRUE(ui().notes().isEmpty());
    EXPECT_EQ(0, ui().busyDepth());
    EXPECT_EQ(QStringLiteral("0000000010"), current("NRORCAEVENTO"));
}
