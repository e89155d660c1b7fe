// The labour lines of a budget on a live server, typed into the Mão de Obra
// grid: codes padded, the labour products a shift and a price base offer,
// prices copied when the product column is left, one pair (shift, labour)
// per budget, the checks before a line is stored, the key filter, and the
// work copy that follows posts and deletions.
#include "tests/screen/labour_halls_support.h"

#include "platform/client/abort.h"
#include "platform/client/session.h"

#include <QSignalBlocker>

using namespace eventos::testing;
using eventos::dataset::State;
using eventos::screen::unit;

namespace {

// Each case starts with the labour page in front and the branch open. The helpers read and change
// the set behind the grid, mo(), while aux() gives the work copy that has to follow every stored
// or deleted line.
class LabourTest : public GridPageTest {
  public: // the cases' lambdas reach the helpers through a reference
    void SetUp() override {
        GridPageTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be asked for here before the form is used.
        if (HasFatalFailure())
            return;
        showPage(frm->labour().tshMaoObra);
    }
    DataSet& mo() { return frm->labour().cdsMaoObra; }
    DataSet& aux() { return frm->labour().cdsMaoObraAux; }
    eventos::widgets::TDBGrid* grid() { return frm->labour().dbgMaoObra; }
    // Reads the current row only, so a case that has moved or stored a line has to locate its row
    // first.
    QString field(const char* name) {
        return mo().fieldByName(QString::fromLatin1(name)).asString();
    }
    // A new line from the insert command, then typed cell by cell with Tab.
    void newLine() {
        // The command is used instead of append() because it also puts the budget itself into Edit
        // and the grid on the shift column, which the cases rely on.
        frm->sbtIncluirClick();
        QCoreApplication::processEvents();
    }
    void tabTo(const QString& wanted) {
        // The limit of ten keys ends the loop when Tab never reaches the column; the assertion
        // below then reports where it stopped. That assertion leaves this helper only, so the
        // calling case goes on.
        for (int i = 0; i < 10 && grid()->selectedField() != wanted; ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(wanted, grid()->selectedField());
    }
    // Shows the page with the given budget current (the navigator's road).
    void showBudget(const char* numero) {
        goToBudget(numero);
        frm->dbnPadraoClick();
        QCoreApplication::processEvents();
    }
    // Everything typed dropped, the budget browsed again.
    void backToStored() {
        // The order matters: the open line is cancelled first, then the lines already posted are
        // undone, and last the edit of the budget that the line commands opened.
        if (mo().isEditing())
            mo().cancel();
        mo().cancelUpdates();
        if (list().isEditing())
            list().cancel();
    }
    // A line put straight into the set, posted through the checks.
    void addLine(const QString& shift, const QString& labour, double qt) {
        // The codes may be given short, such as shift "1", since the checks of the post pad them.
        // A refused line stays open in the set, so the caller has to cancel it or call
        // backToStored().
        mo().append();
        mo().fieldByName("NRTURNO").setAsString(shift);
        mo().fieldByName("CDARVPROD").setAsString(labour);
        mo().fieldByName("QTPRODMOBRA").setAsFloat(qt);
        postAsTyped(mo());
    }
};

} // namespace

TEST_F(LabourTest, ALineTypedFromTheKeyboardPadsItsCodesAndKeepsTheChargedValueTyped) {
    // The stored budget has two labour lines; the three rows expected in the work copy at the end
    // are these two plus the one typed here.
    ASSERT_EQ(2, mo().recordCount());
    newLine();
    ASSERT_EQ(State::Insert, mo().state());
    EXPECT_EQ(QStringLiteral("NRTURNO"), grid()->selectedField());
    EXPECT_EQ(QStringLiteral("0001"), field("CDFILIAL"));
    EXPECT_EQ(QStringLiteral("00"), field("NRSEQORCAEVE"));

    // The shift is padded only when Tab leaves its column: "2" becomes "02", and the shift's name
    // is looked up with the padded code.
    type("2");
    press(Qt::Key_Tab);
    EXPECT_EQ(QStringLiteral("02"), field("NRTURNO"));
    EXPECT_EQ(QStringLiteral("Noite"), field("DSTURNO"));
    // A known shift sends the user on to the labour product.
    EXPECT_EQ(QStringLiteral("CDARVPROD"), grid()->selectedField());

    // Labour 4 suits both conditions: shift 02 works it, and price base 02 charges 42.5 and pays
    // 25 for it.
    type(labourTree(4));
    press(Qt::Key_Tab);
    // Leaving the product column brings the price list's values.
    EXPECT_EQ(QStringLiteral("Garçom 4"), field("NMPRODUTO"));
    EXPECT_EQ(LiveServer::labourCode(4), field("CDPRODUTO"));
    EXPECT_DOUBLE_EQ(42.5, mo().fieldByName("VRCOBRMOBRA").asFloat());
    EXPECT_DOUBLE_EQ(25, mo().fieldByName("VRPAGOMOBRA").asFloat());
    EXPECT_FALSE(unit().boP);

    tabTo("QTPRODMOBRA");
    type("3");
    tabTo("CDGRTOTAPROD");
    type("2");
    tabTo("VRCOBRMOBRA");
    // The comma is the decimal sign, so this is 45.5. It replaces the 42.5 copied from the price
    // list, and storing the line must not bring the list's value back.
    type("45,5");
    // The confirm command leaves another line's charged value here; it is not the line's.
    unit().stAuxVrCobrado = QStringLiteral("1,00");
    press(Qt::Key_Down); // leaving the row stores the line
    ASSERT_EQ(State::Browse, mo().state());
    // Leaving the row can make another line current, so the stored one is found again by its
    // padded key before its fields are read.
    ASSERT_TRUE(mo().locate("NRTURNO;CDARVPROD", {"02", labourTree(4)}));
    EXPECT_EQ(QStringLiteral("002"), field("CDGRTOTAPROD"));
    EXPECT_DOUBLE_EQ(45.5, mo().fieldByName("VRCOBRMOBRA").asFloat());
    EXPECT_DOUBLE_EQ(3, mo().fieldByName("QTPRODMOBRA").asFloat());
    EXPECT_EQ(QStringLiteral("0000000001"), field("NRORCAEVENTO"));
    EXPECT_EQ(labourTree(4), unit().stLocArvProd);
    // The work copy has the new line; the other lines kept their values.
    EXPECT_EQ(3, aux().recordCount());
    ASSERT_TRUE(mo().locate("NRTURNO;CDARVPROD", {"01", labourTree(1)}));
    EXPECT_DOUBLE_EQ(80.125, mo().fieldByName("VRCOBRMOBRA").asFloat());
    // Storing a line does not end the edit of the budget; the header stays in Edit until the
    // budget itself is confirmed or cancelled.
    EXPECT_EQ(State::Edit, list().state());
}

// A new row started from the keyboard in any column (Down on the last row,
// Insert) starts in the shift column: a shift typed there is a shift.
TEST_F(LabourTest, ANewRowStartsInTheShiftColumnWhereverTheCursorWas) {
    struct {
        const char* from;
        Qt::Key key;
    } cases[] = {
        {"VRCOBRMOBRA", Qt::Key_Down}, {"CDARVPROD", Qt::Key_Down}, {"QTPRODMOBRA", Qt::Key_Insert},
    };
    for (const auto& c : cases) {
        goToCell(grid(), mo().recordCount() - 1, QString::fromLatin1(c.from));
        ASSERT_EQ(QString::fromLatin1(c.from), grid()->selectedField());
        press(c.key);
        ASSERT_EQ(State::Insert, mo().state()) << c.from;
        EXPECT_EQ(QStringLiteral("NRTURNO"), grid()->selectedField()) << c.from;
        EXPECT_EQ(grid()->dataModel()->columnOfField("NRTURNO"), grid()->currentIndex().column())
            << c.from;
        type("1");
        const auto shown = ui().errors().size();
        press(Qt::Key_Tab);
        EXPECT_EQ(shown, ui().errors().size()) << c.from << ": " << ui().errors().join("; ").toStdString();
        EXPECT_EQ(QStringLiteral("01"), field("NRTURNO")) << c.from;
        EXPECT_EQ(QStringLiteral("CDARVPROD"), grid()->selectedField()) << c.from;
        backToStored();
    }
}

// The labour code takes the product-code mask's shape as it is typed.
TEST_F(LabourTest, TheLabourCodeTakesTheMasksShapeWhileItIsTyped) {
    eventos::client::setDBPict(0, QStringLiteral("9.99.9999"));
    frm->FormActivate();
    showBudget("0000000001");
    newLine();
    type("2");
    press(Qt::Key_Tab);
    ASSERT_EQ(QStringLiteral("CDARVPROD"), grid()->selectedField());
    type("9010004");
    ASSERT_NE(nullptr, grid()->cellEditor());
    EXPECT_EQ(labourTree(4), grid()->cellEditor()->text());
    press(Qt::Key_Tab);
    EXPECT_EQ(QStringLiteral("Garçom 4"), field("NMPRODUTO"));
    eventos::client::setDBPict(0, QString());
    backToStored();
}

// A refused cell keeps the cursor and the editor together on it, and the
// next keys go into that cell without a click.
TEST_F(LabourTest, AfterARefusedCellTheKeysGoIntoThatCell) {
    struct {
        const char* column;
        const char* bad;
        const char* error;
        const char* good;
        const char* stored;
        const char* next; // where a good value then sends the cursor
    } cases[] = {
        {"NRTURNO", "9", "Turno não cadastrado.", "2", "02", "CDARVPROD"},
        {"CDARVPROD", "9.99.9999", "Mão de Obra não cadastrada.", "9.01.0004", "9.01.0004",
         "QTPRODMOBRA"},
    };
    for (const auto& c : cases) {
        newLine();
        if (QString::fromLatin1(c.column) == QStringLiteral("CDARVPROD")) {
            type("2");
            press(Qt::Key_Tab);
        }
        ASSERT_EQ(QString::fromLatin1(c.column), grid()->selectedField());
        type(QString::fromLatin1(c.bad));
        ui().expectError(QString::fromUtf8(c.error));
        press(Qt::Key_Tab);
        ui().verify();
        const int col = grid()->dataModel()->columnOfField(QString::fromLatin1(c.column));
        EXPECT_EQ(QString::fromLatin1(c.column), grid()->selectedField()) << c.column;
        EXPECT_EQ(col, grid()->currentIndex().column()) << c.column;
        // The highlighted cell is that cell, not the one the Tab went for.
        EXPECT_EQ(QModelIndexList{grid()->currentIndex()},
                  grid()->selectionModel()->selectedIndexes())
            << c.column;
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == grid() || grid()->isAncestorOf(focus)) << c.column;
        if (grid()->cellEditor()) {
            EXPECT_EQ(grid()->visualRect(grid()->currentIndex()).topLeft(),
                      grid()->cellEditor()->geometry().topLeft())
                << c.column;
            EXPECT_EQ(grid()->cellEditor(), focus) << c.column;
        }
        // Typed again over what was refused, then on.
        if (auto* e = grid()->cellEditor())
            e->selectAll();
        type(QString::fromLatin1(c.good));
        const auto shown = ui().errors().size();
        press(Qt::Key_Tab);
        EXPECT_EQ(shown, ui().errors().size()) << c.column << ": " << ui().errors().join("; ").toStdString();
        EXPECT_EQ(QString::fromLatin1(c.stored), field(c.column)) << c.column;
        EXPECT_EQ(QString::fromLatin1(c.next), grid()->selectedField()) << c.column;
        backToStored();
    }
}

// The values go straight into the set, so the column exit that copies prices never runs and only
// the check of the post does. Price base 02 has 50 charged and 30 paid for labour 3, yet the line
// keeps the 61 set here and its paid value stays null.
TEST_F(LabourTest, TheCheckBeforeThePostCopiesTheIdentityButNotThePrices) {
    newLine();
    mo().fieldByName("NRTURNO").setAsString("1");
    mo().fieldByName("CDARVPROD").setAsString(labourTree(3).toLower());
    mo().fieldByName("QTPRODMOBRA").setAsFloat(2);
    mo().fieldByName("VRCOBRMOBRA").setAsFloat(61);
    mo().fieldByName("CDGRTOTAPROD").setAsString("1");
    postAsTyped(mo());
    ASSERT_EQ(State::Browse, mo().state());
    ASSERT_TRUE(mo().locate("NRTURNO;CDARVPROD", {"01", labourTree(3)}));
    EXPECT_EQ(labourTree(3), field("CDARVPROD")); // as the price list writes it
    EXPECT_EQ(QStringLiteral("Garçom 3"), field("NMPRODUTO"));
    EXPECT_EQ(LiveServer::labourCode(3), field("CDPRODUTO"));
    EXPECT_EQ(QStringLiteral("Manhã"), field("DSTURNO"));
    EXPECT_EQ(QStringLiteral("001"), field("CDGRTOTAPROD"));
    EXPECT_DOUBLE_EQ(61, mo().fieldByName("VRCOBRMOBRA").asFloat());
    EXPECT_TRUE(mo().fieldByName("VRPAGOMOBRA").isNull());
}

// The offer is what the shift works and the price base prices. Shift 01 works labour 1, 2, 3 and
// 5, but base 01 prices only labour 1, so one product is left. The guest count does not shorten
// the list, it only decides the price: labour 5 is offered to 150 guests at 0 and to 300 guests at
// 99, because its price starts at 200.
TEST_F(LabourTest, TheProductsOfferedFollowTheShiftThePriceBaseTypedAndTheGuests) {
    struct Case {
        const char* what;
        const char* numero; // 0000000001 has 150 guests, 0000000010 has 300
        const char* shift;
        const char* base; // typed into the labour price base
        QList<int> offered;
        double lastPrice; // of the last labour offered, for the guests
    } cases[] = {
        {"manhã", "0000000001", "01", "02", {1, 2, 3, 5}, 0},
        {"noite", "0000000001", "02", "02", {1, 2, 4}, 42.5},
        {"outra base", "0000000001", "01", "01", {1}, 70},
        {"300 convidados", "0000000010", "01", "02", {1, 2, 3, 5}, 99},
    };
    for (const Case& c : cases) {
        showBudget(c.numero);
        newLine();
        mo().fieldByName("NRTURNO").setAsString(QString::fromLatin1(c.shift));
        // recNo() serves directly as the row of the grid's model, which counts from zero.
        goToCell(grid(), mo().recNo(), "CDARVPROD");
        // The base is put into the header's edit control, as a user would type it, and not into
        // the budget's field by the case.
        frm->header().dbePreBase->setText(QString::fromLatin1(c.base));
        QStringList expected;
        for (int n : c.offered)
            expected << labourTree(n);
        // The answer is queued before the click, because the dialog opens while the click is
        // handled. The condition compares the whole list offered and then accepts the row of the
        // last labour.
        ui().expectPick(
            [&](DataSet& s) {
                EXPECT_EQ(expected.join(' '), columnOf(s, "CDARVPROD").join(' ')) << c.what;
                return s.fieldByName("CDARVPROD").asString() == expected.last();
            },
            "Mão de Obra");
        grid()->clickEditButton();
        ui().verify();
        EXPECT_EQ(expected.last(), field("CDARVPROD")) << c.what;
        EXPECT_DOUBLE_EQ(c.lastPrice, mo().fieldByName("VRCOBRMOBRA").asFloat()) << c.what;
        // Both the line and the edit of the budget are dropped, so the next case can move to its
        // own budget with nothing pending.
        mo().cancel();
        list().cancel();
    }
}

TEST_F(LabourTest, TheCellButtonsPickShiftLabourAndGroup) {
    newLine();
    goToCell(grid(), mo().recNo(), "NRTURNO");
    ui().expectPick([](DataSet& s) { return s.fieldByName("NRTURNO").asString() == "02"; },
                    "Turno");
    grid()->clickEditButton();
    EXPECT_EQ(QStringLiteral("02"), field("NRTURNO"));
    EXPECT_EQ(QStringLiteral("Noite"), field("DSTURNO"));

    goToCell(grid(), mo().recNo(), "CDARVPROD");
    ui().expectPick(
        [](DataSet& s) { return s.fieldByName("CDARVPROD").asString() == labourTree(1); },
        "Mão de Obra");
    grid()->clickEditButton();
    EXPECT_EQ(labourTree(1), field("CDARVPROD"));
    EXPECT_EQ(LiveServer::labourCode(1), field("CDPRODUTO"));
    EXPECT_EQ(QStringLiteral("Garçom 1"), field("NMPRODUTO"));
    EXPECT_DOUBLE_EQ(80.125, mo().fieldByName("VRCOBRMOBRA").asFloat());
    EXPECT_DOUBLE_EQ(50, mo().fieldByName("VRPAGOMOBRA").asFloat());
    // The group comes with the product: the seed puts labour 1 into group 002. The button below
    // then replaces it with 001, so a group picked by hand wins over the product's.
    EXPECT_EQ(QStringLiteral("002"), field("CDGRTOTAPROD"));

    goToCell(grid(), mo().recNo(), "CDGRTOTAPROD");
    ui().expectPick([](DataSet& s) { return s.fieldByName("CDGRTOTAPROD").asString() == "001"; },
                    "Totalização");
    grid()->clickEditButton();
    EXPECT_EQ(QStringLiteral("001"), field("CDGRTOTAPROD"));

    // A price base that prices no labour: the dialog says so.
    mo().cancel();
    list().cancel();
    showBudget("0000000002");
    newLine();
    mo().fieldByName("NRTURNO").setAsString("02");
    goToCell(grid(), mo().recNo(), "CDARVPROD");
    // No seeded price belongs to base 09, so nothing is offered although shift 02 works three
    // labour products.
    frm->header().dbePreBase->setText(QStringLiteral("09"));
    ui().expectPickEmpty("Não há mão de obra cadastrada.");
    grid()->clickEditButton();
    EXPECT_TRUE(mo().fieldByName("CDARVPROD").isNull());
}

// The budget holds labour 1 in shift 01 and a different labour in shift 02. The pair is compared
// with padded codes, so shift "1" collides with the stored "01".
TEST_F(LabourTest, APairOfShiftAndLabourOccursOnceInABudget) {
    struct Case {
        const char* what;
        std::function<void(LabourTest&)> act;
        const char* error; // nullptr: accepted
    } cases[] = {
        {"the same pair inserted", [](LabourTest& t) { t.addLine("1", labourTree(1), 1); },
         "Mão de Obra já cadastrada."},
        {"the same labour in another shift",
         [](LabourTest& t) { t.addLine("2", labourTree(1), 1); }, nullptr},
        {"a line's labour changed to one its shift has",
         [](LabourTest& t) {
             // Both halves of the key change here, and the result is the pair that the other line
             // already holds.
             ASSERT_TRUE(t.mo().locate("NRTURNO", {"02"}));
             t.mo().edit();
             t.mo().fieldByName("NRTURNO").setAsString("01");
             t.mo().fieldByName("CDARVPROD").setAsString(labourTree(1));
             postAsTyped(t.mo());
         },
         "Mão de Obra já cadastrada."},
        {"only the shift changed, to one that has the labour",
         [](LabourTest& t) {
             // This first line is accepted and only prepares the case. The refusal comes from the
             // second post, where the product is untouched and the shift alone creates the
             // duplicate.
             t.addLine("2", labourTree(1), 1);
             ASSERT_TRUE(t.mo().locate("NRTURNO;CDARVPROD", {"02", labourTree(1)}));
             t.mo().edit();
             t.mo().fieldByName("NRTURNO").setAsString("1");
             postAsTyped(t.mo());
         },
         "Mão de Obra já cadastrada."},
        {"a line's own labour typed again",
         [](LabourTest& t) {
             // The pair typed is the line's own, so the check must not count the line being edited
             // as its own duplicate.
             ASSERT_TRUE(t.mo().locate("NRTURNO", {"01"}));
             t.mo().edit();
             t.mo().fieldByName("CDARVPROD").setAsString(labourTree(1));
             t.mo().fieldByName("QTPRODMOBRA").setAsFloat(7);
             postAsTyped(t.mo());
         },
         nullptr},
        {"a line's labour changed to a new one",
         [](LabourTest& t) {
             ASSERT_TRUE(t.mo().locate("NRTURNO", {"01"}));
             t.mo().edit();
             t.mo().fieldByName("CDARVPROD").setAsString(labourTree(3));
             postAsTyped(t.mo());
         },
         nullptr},
    };
    for (const Case& c : cases) {
        showBudget("0000000001");
        // Guards the cases against each other: a line left over from the previous one would change
        // what counts as a duplicate.
        ASSERT_EQ(2, mo().recordCount());
        if (c.error)
            ui().expectError(c.error);
        c.act(*this);
        ui().verify();
        // A refused line stays in Insert or Edit, depending on how the case began, and isEditing()
        // covers both; an accepted one is back in Browse.
        EXPECT_EQ(c.error != nullptr, mo().isEditing()) << c.what;
        // A refused line keeps what was typed.
        if (c.error) {
            EXPECT_FALSE(mo().fieldByName("CDARVPROD").isNull()) << c.what;
        }
        // Accepted cases leave a posted change behind and refused ones an open line; both have to
        // go before the next budget is shown.
        backToStored();
    }
}

// Each case breaks one rule and keeps the other values valid, so the message can come from that
// rule alone. Labour 4, for example, has a price in base 02 but is worked only in shift 02, so
// shift 01 refuses it.
TEST_F(LabourTest, EveryLineNeedsAShiftAQuantityAboveZeroAndKnownCodes) {
    struct Case {
        const char* what;
        const char* shift;
        QString labour;
        // A variant rather than a number, so that a quantity never entered (null) can be told from
        // an entered 0; both are refused with the same message.
        QVariant qt;
        const char* group;
        const char* error;
        const char* focus; // the column the user is sent back to
    } cases[] = {
        {"no shift, first line of the budget", "", labourTree(1), 1.0, "",
         "Turno deve ser informado.", "NRTURNO"},
        {"unknown shift", "7", labourTree(1), 1.0, "", "Turno não cadastrado.", "NRTURNO"},
        {"no labour", "1", QString(), 1.0, "", "Mão de Obra deve ser informada.", "CDARVPROD"},
        {"labour the shift does not work", "1", labourTree(4), 1.0, "",
         "Mão de Obra não cadastrada.", "CDARVPROD"},
        {"unknown group", "1", labourTree(1), 1.0, "9", "Grupo de Totalização não cadastrado.",
         "CDGRTOTAPROD"},
        {"quantity 0", "1", labourTree(1), 0.0, "",
         "Quantidade da mão de obra deve ser maior que zero.", "QTPRODMOBRA"},
        {"no quantity", "1", labourTree(1), QVariant(), "",
         "Quantidade da mão de obra deve ser maior que zero.", "QTPRODMOBRA"},
        {"negative quantity", "1", labourTree(1), -2.0, "",
         "Quantidade da mão de obra deve ser maior que zero.", "QTPRODMOBRA"},
    };
    // Budget 0000000002 has no labour: its first line is checked like any other.
    showBudget("0000000002");
    ASSERT_TRUE(mo().isEmpty());
    for (const Case& c : cases) {
        newLine();
        mo().fieldByName("QTPRODMOBRA").setAsFloat(1);
        {
            // Another page in front when the line is stored (the confirm command's case).
            const QSignalBlocker quiet(frm->pgcPadrao);
            // The blocker keeps the page control's change signal from running the page hooks, and
            // it lives only for this block. By the time of the post the signals work again, and
            // the refusal itself has to bring the labour page back.
            frm->SetActivePage(frm->tshFormulario);
        }
        mo().fieldByName("NRTURNO").setAsString(QString::fromLatin1(c.shift));
        mo().fieldByName("CDARVPROD").setAsString(c.labour);
        mo().fieldByName("QTPRODMOBRA").setValue(c.qt);
        mo().fieldByName("CDGRTOTAPROD").setAsString(QString::fromLatin1(c.group));
        ui().expectError(c.error);
        postAsTyped(mo());
        ui().verify();
        EXPECT_EQ(State::Insert, mo().state()) << c.what;
        EXPECT_EQ(frm->labour().tshMaoObra, frm->activePage()) << c.what;
        EXPECT_EQ(c.labour, field("CDARVPROD")) << c.what;
        EXPECT_EQ(QString::fromLatin1(c.focus), grid()->selectedField()) << c.what;
        // The focus is on the grid itself and not on an editor inside it, so the next key starts a
        // new entry in the faulty column.
        EXPECT_EQ(grid(), QApplication::focusWidget()) << c.what;
        mo().cancel();
    }
    EXPECT_TRUE(mo().isEmpty());
}

// Posting an untouched line would otherwise fail with the message about the missing shift. No
// error is queued here because the line has to vanish silently.
TEST_F(LabourTest, ANewLineNobodyTypedIntoIsDroppedNotRefused) {
    showBudget("0000000002");
    frm->sbtAlterarClick(); // the header into editing
    // The labour page is already in front, so no change of page would occur; its hook is called by
    // hand.
    frm->pgcPadraoChange(); // the page shown again
    // The page opens a line for the empty labour of a budget being edited.
    ASSERT_EQ(State::Insert, mo().state());
    // The confirm command checks the shift of the line in edit first.
    frm->labour().Vd_Equipe(true);
    postAsTyped(mo());
    EXPECT_EQ(State::Browse, mo().state());
    EXPECT_TRUE(mo().isEmpty());
    // The dropped line must not remain as a pending change either, or it would be sent with the
    // budget.
    EXPECT_EQ(0, mo().changeCount());
}

// The text is still in the editor and not yet in the field when the post begins, so the post has
// to take it over first. The work copy must then show the same 12.75.
TEST_F(LabourTest, AValueStillInTheCellEditorIsStoredWithTheLine) {
    ASSERT_TRUE(mo().locate("NRTURNO", {"02"}));
    goToCell(grid(), mo().recNo(), "VRCOBRMOBRA");
    type("12,75");
    // Without an open editor the case would prove nothing, since the value would already be in the
    // field.
    ASSERT_TRUE(grid()->isCellEditing());
    postAsTyped(mo());
    EXPECT_EQ(State::Browse, mo().state());
    EXPECT_DOUBLE_EQ(12.75, mo().fieldByName("VRCOBRMOBRA").asFloat());
    EXPECT_TRUE(aux().locate("NRTURNO", {"02"}));
    EXPECT_DOUBLE_EQ(12.75, aux().fieldByName("VRCOBRMOBRA").asFloat());
}

// The check for duplicates must forget a deleted pair. The work copy goes from two rows to one,
// and the same pair is then accepted and makes it two again.
TEST_F(LabourTest, ADeletedLineLeavesTheWorkCopyAndMayBeAddedAgain) {
    ASSERT_TRUE(mo().locate("NRTURNO", {"01"}));
    mo().remove();
    EXPECT_EQ(1, aux().recordCount());
    EXPECT_FALSE(aux().locate("NRTURNO;CDARVPROD", {"01", labourTree(1)}));
    addLine("1", labourTree(1), 2);
    EXPECT_EQ(State::Browse, mo().state());
    EXPECT_EQ(2, aux().recordCount());
}

// Refused keys are skipped one by one and the rest of the text is kept: "-2e3" loses the sign and
// the exponent and leaves 23. A comma needs a digit before it, so ",7+E" leaves 7, while the
// product column lets the dots of its codes through.
TEST_F(LabourTest, TheKeyFilterKeepsSignsExponentsAndASecondCommaOut) {
    struct Case {
        const char* column;
        const char* typed;
        const char* shown; // in the cell editor
    } cases[] = {
        {"QTPRODMOBRA", "1,,5", "1,5"}, {"QTPRODMOBRA", "-2e3", "23"},
        {"VRCOBRMOBRA", ",7+E", "7"},   {"VRCOBRMOBRA", "10,25", "10,25"},
        {"NRTURNO", "-1", "1"},         {"CDARVPROD", "9e.01", "9.01"},
    };
    ASSERT_TRUE(mo().locate("NRTURNO", {"02"}));
    for (const Case& c : cases) {
        goToCell(grid(), mo().recNo(), QString::fromLatin1(c.column));
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(QString::fromLatin1(c.shown), editorText(grid())) << c.column << " " << c.typed;
        // Escape closes the editor and cancel() drops the edit it began; otherwise the next case
        // would start from this text.
        press(Qt::Key_Escape);
        mo().cancel();
    }
}

TEST_F(LabourTest, InsertAndEditOnTheLabourPage) {
    frm->sbtAlterarClick();
    // Edit puts the budget into editing, not a line.
    EXPECT_EQ(State::Edit, list().state());
    EXPECT_EQ(State::Browse, mo().state());
    backToStored();
    // The header has to be out of Edit again, or the last check below would pass because of the
    // first command.
    ASSERT_EQ(State::Browse, list().state());
    // Starting on the quantity column shows that the insert command itself moves to the shift.
    goToCell(grid(), 0, "QTPRODMOBRA");
    frm->sbtIncluirClick();
    EXPECT_EQ(State::Insert, mo().state());
    EXPECT_EQ(QStringLiteral("NRTURNO"), grid()->selectedField());
    EXPECT_EQ(State::Edit, list().state());
}

TEST_F(LabourTest, InANewBudgetThePairIsCheckedAmongItsOwnLinesOnly) {
    // The insert command depends on the page in front: on the form page it begins a budget, on the
    // labour page it would add a line to the current one.
    showPage(frm->tshFormulario);
    frm->sbtIncluirClick();
    ASSERT_EQ(State::Insert, list().state());
    list().fieldByName("QTCONVORCEVE").setAsFloat(100);
    showPage(frm->labour().tshMaoObra);
    ASSERT_TRUE(mo().isEmpty());
    // Budget 0000000001 has (01, labour 1): no concern of the new budget's.
    addLine("1", labourTree(1), 1);
    ASSERT_EQ(State::Browse, mo().state());
    // The work copy holds just the new budget's line, none of those stored for budget 0000000001.
    EXPECT_EQ(1, aux().recordCount());
    ui().expectError("Mão de Obra já cadastrada.");
    // The same pair a second time, now against a line that has been posted in the set but not yet
    // sent to the server.
    addLine("1", labourTree(1), 2);
    ui().verify();
    EXPECT_EQ(State::Insert, mo().state());
    mo().cancel();
    list().cancel();
}
