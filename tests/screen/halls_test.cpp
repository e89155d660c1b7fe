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

class HallsTest : public GridPageTest {
  public: // the cases' lambdas reach the helpers through a reference
    void SetUp() override {
        GridPageTest::SetUp();
        if (HasFatalFailure())
            return;
        showPage(frm->halls().tshDadosAdic);
    }
    DataSet& sa() { return frm->halls().cdsSalao; }
    DataSet& aux() { return frm->halls().cdsSalaoAux; }
    eventos::widgets::TDBGrid* grid() { return frm->halls().dbgSalao; }
    QString field(const char* name) {
        return sa().fieldByName(QString::fromLatin1(name)).asString();
    }
    double total() { return aux().aggregateValue("TOTALSALAO").toDouble(); }
    void showBudget(const char* numero) {
        goToBudget(numero);
        frm->dbnPadraoClick();
        QCoreApplication::processEvents();
    }
    void backToStored() {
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
    // The name column is not typed into.
    EXPECT_EQ(QStringLiteral("NMSALAOEVEN"), grid()->selectedField());
    type("x");
    EXPECT_FALSE(grid()->isCellEditing());
    EXPECT_EQ(QStringLiteral("Salão 7"), field("NMSALAOEVEN"));
    press(Qt::Key_Tab);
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
                       QStringLiteral("Locação do salão %1").arg(hall), LiveServer::hallCode(hall)});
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
    frm->header().dbePrecoBase->setText(QStringLiteral("02"));
    ui().expectPick([](DataSet& s) { return s.fieldByName("CDSALAOEVEN").asString() == "001"; },
                    "Salão");
    grid()->clickEditButton();
    EXPECT_DOUBLE_EQ(0, sa().fieldByName("VRCOBRSALAO").asFloat());
    sa().cancel();

    // The guest count as typed, not as stored: an empty one is said.
    frm->sbtIncluirClick();
    frm->header().dbePrecoBase->setText(QStringLiteral("01"));
    frm->header().dbeQtConv->setText(QString());
    ui().expectError("Número de convidados deve ser informado.");
    grid()->clickEditButton();
    EXPECT_TRUE(sa().fieldByName("CDSALAOEVEN").isNull());
}

TEST_F(HallsTest, AHallOccursOnceInABudgetAndMustBeKnown) {
    struct Case {
        const char* what;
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
        showBudget("0000000001");
        ASSERT_EQ(2, sa().recordCount());
        if (c.error)
            ui().expectError(c.error);
        c.act(*this);
        ui().verify();
        EXPECT_EQ(c.error != nullptr, sa().isEditing()) << c.what;
        EXPECT_EQ(QString::fromLatin1(c.kept), field("CDSALAOEVEN")) << c.what;
        if (!c.error) {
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
    type("55");
    press(Qt::Key_Tab);
    ui().verify();
    EXPECT_EQ(QStringLiteral("CDSALAOEVEN"), grid()->selectedField());
    EXPECT_EQ(QStringLiteral("055"), field("CDSALAOEVEN"));
    EXPECT_EQ(State::Insert, sa().state());
}

TEST_F(HallsTest, ADeletedHallLeavesTheCopyAndMayBeAddedAgain) {
    ASSERT_TRUE(sa().locate("CDSALAOEVEN", {"001"}));
    sa().remove();
    EXPECT_EQ(1, aux().recordCount());
    EXPECT_DOUBLE_EQ(250.5, total());
    addHall("1", 300.0);
    EXPECT_EQ(State::Browse, sa().state());
    EXPECT_DOUBLE_EQ(550.5, total());
}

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
        const int before = sa().recordCount();
        addHall("5", 42.0);
        ASSERT_EQ(State::Browse, sa().state()) << c.what;
        for (QWidget* p :
             {frm->items().tshItens, frm->labour().tshMaoObra, frm->halls().tshDadosAdic}) {
            showPage(p);
            if (p == frm->labour().tshMaoObra && frm->labour().cdsMaoObra.isEditing())
                frm->labour().cdsMaoObra.cancel();
        }
        EXPECT_EQ(before + 1, sa().recordCount()) << c.what;
        EXPECT_TRUE(sa().locate("CDSALAOEVEN", {"005"})) << c.what;
        EXPECT_EQ(before + 1, aux().recordCount()) << c.what;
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
    frm->header().medCdFilial->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    ASSERT_FALSE(list().active());
    EXPECT_FALSE(frm->isPageEnabled(frm->halls().tshDadosAdic));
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
    // Quantity times unit price over the lines on screen.
    double itemsValue() {
        DataSet& it = frm->items().cdsItemOrca;
        double sum = 0;
        const int qt = it.fieldByName("QTITEMORCEVE").index();
        const int vr = it.fieldByName("VRITEMORCEVE").index();
        for (int r = 0; r < it.rowCount(); ++r)
            sum += it.valueAt(r, qt).toDouble() * it.valueAt(r, vr).toDouble();
        return sum;
    }
    double quantities() {
        DataSet& it = frm->items().cdsItemOrca;
        double sum = 0;
        const int qt = it.fieldByName("QTITEMORCEVE").index();
        for (int r = 0; r < it.rowCount(); ++r)
            sum += it.valueAt(r, qt).toDouble();
        return sum;
    }
    void spread() {
        ASSERT_TRUE(frm->spbConsSalPreItens->isEnabled());
        frm->spbConsSalPreItens->trigger();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(SpreadTest, TheHallValueGoesIntoTheUnitPricesOnceAndTheScreenShowsIt) {
    const double before = itemsValue();
    const double hall = frm->halls().cdsSalaoAux.aggregateValue("TOTALSALAO").toDouble();
    ASSERT_DOUBLE_EQ(750.5, hall);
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
    EXPECT_NEAR(before + hall, itemsValue(), 0.005 * quantities() + 1e-9);
    EXPECT_DOUBLE_EQ(0, frm->halls().cdsSalaoAux.aggregateValue("TOTALSALAO").toDouble());
    EXPECT_EQ(QStringLiteral("0,00"), frm->items().nedTotSalao->text());
    EXPECT_NEAR(totalBefore + hall, eventos::client::parseNumber(frm->items().nedTotalItem->text()),
                0.005 * quantities() + 0.01);

    // A second spread finds no hall value left and changes nothing.
    const QStringList prices = columnOf(frm->items().cdsItemOrca, "VRITEMORCEVE");
    ui().expectNote("Cálculo do valor unitário realizado com sucesso.");
    spread();
    EXPECT_EQ(prices, columnOf(frm->items().cdsItemOrca, "VRITEMORCEVE"));
}

TEST_F(SpreadTest, ABudgetWithoutHallsIsStillSentAndTheNoteShown) {
    goToBudget("0000000007");
    frm->dbnPadraoClick();
    ASSERT_TRUE(frm->halls().cdsSalao.isEmpty());
    const QStringList prices = columnOf(frm->items().cdsItemOrca, "VRITEMORCEVE");
    ui().expectNote("Cálculo do valor unitário realizado com sucesso.");
    spread();
    EXPECT_EQ(QStringLiteral("0000000007"), current("NRORCAEVENTO"));
    EXPECT_EQ(prices, columnOf(frm->items().cdsItemOrca, "VRITEMORCEVE"));
}

TEST_F(SpreadTest, AGuestCountThatIsNoNumberStopsBeforeTheServerAndSaysSo) {
    const QStringList prices = columnOf(frm->items().cdsItemOrca, "VRITEMORCEVE");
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
    press(Qt::Key_Insert);
    EXPECT_EQ(State::Insert, sa().state());
    sa().cancel();
}

TEST_F(HallsTest, ANewRowNobodyTypedIntoGoesAwayWhenTheGridIsLeft) {
    frm->sbtIncluirClick();
    ASSERT_EQ(State::Insert, sa().state());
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
    EXPECT_FALSE(eventos::client::guard([this] { frm->halls().spbConsSalPreItensClick(); }));
    ui().verify();
    EXPECT_TRUE(ui().notes().isEmpty());
    EXPECT_EQ(0, ui().busyDepth());
    EXPECT_EQ(QStringLiteral("0000000010"), current("NRORCAEVENTO"));
}
