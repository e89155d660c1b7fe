// The event duration: the HHMM normalisation and conversion, the text that
// shows a stored value, and the edit on the header page of a live screen.
#include "screen/header/duration.h"
#include "tests/screen/loading_screen_support.h"

#include "platform/client/abort.h"
#include "platform/client/helpers.h"

using namespace eventos::testing;
using eventos::client::SilentAbort;
using eventos::dataset::State;
using eventos::screen::Ajusta_Hora;
using eventos::screen::RealToStTime;
using eventos::screen::StTimeToReal;
using eventos::screen::unit;

// The first two positions are hours and the last two minutes, and each half is stripped of blanks
// and filled with zeros on the left: "4 3 " becomes 04 and 03. A missing half becomes 00, but
// wholly blank text stays empty, so "nothing typed" remains distinct from "0000". Minutes above 59
// are kept.
TEST(Duration, AjustaHoraPadsEachHalf) {
    struct {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"", ""},         {"    ", ""},     {"0430", "0430"}, {"4   ", "0400"},
        {" 4  ", "0400"}, {"4 3 ", "0403"}, {"  3 ", "0003"}, {"   5", "0005"},
        {"12", "1200"},   {"0075", "0075"}, {"9999", "9999"}, {"1", "0100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromLatin1(c.expected), Ajusta_Hora(QString::fromLatin1(c.typed)))
            << '"' << c.typed << '"';
}

// Hours plus minutes / 60, rounded to eight decimals: "0205" is 2 + 5 / 60 = 2.08333333. Minutes
// over 59 carry into the hours, so "9999" is 99 + 1.65 = 100.65. A blank half, or no text at all,
// counts as zero.
TEST(Duration, StTimeToRealGivesHoursWithTheMinutesAsAFraction) {
    struct {
        const char* text;
        double expected;
    } cases[] = {
        {"0430", 4.5},        {"0020", 0.33333333}, {"0145", 1.75},
        {"0205", 2.08333333}, {"0001", 0.01666667}, {"0075", 1.25},
        {"9999", 100.65},     {"0000", 0},          {"", 0},
        {"    ", 0},          {"  30", 0.5},        {"2   ", 2},
        {"0105", 1.08333333}, {"0120", 1.33333333}, {"0245", 2.75},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, StTimeToReal(QString::fromLatin1(c.text))) << c.text;
}

TEST(Duration, StTimeToRealRefusesWhatIsNotANumber) {
    ScriptedUi ui;
    // Letters in either half, a sign and a decimal point are all refused. The message is announced
    // to the scripted UI before each call, because the conversion shows it and only then throws.
    for (const char* text : {"ab30", "12x5", "-130", "1.30"}) {
        ui.expectError("Valor inválido. A quantidade de horas deve estar no formato 'HH:MM'.");
        EXPECT_THROW(StTimeToReal(QString::fromLatin1(text)), SilentAbort) << text;
    }
    ui.verify();
}

// The reverse conversion rounds to whole minutes and carries: 1.9999 hours is 1 h 59.994 min,
// which shows as "0200". Above 99 hours the rest goes into the minutes, so 100.5 is 99 h and 90
// min. At 150 the rest would be 3060 minutes, and the text stops at "9999".
TEST(Duration, AStoredDurationIsShownAsHoursAndMinutes) {
    struct {
        // A QVariant, so that a null duration can stand beside the numbers; it shows as "0000".
        QVariant stored;
        const char* expected;
    } cases[] = {
        {2.5, "0230"},
        {1.08333333, "0105"},
        {1.33333333, "0120"},
        {2.75, "0245"},
        {0.0, "0000"},
        {QVariant(), "0000"},
        {0.01666667, "0001"},
        {4.5, "0430"},
        {1.9999, "0200"},
        {99.98333333, "9959"},
        // Beyond two hour digits: 99 hours and the minutes over them.
        {100.0, "9960"},
        {100.65, "9999"},
        {100.5, "9990"},
        // Longer than anyone can type: the longest text.
        {150.0, "9999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromLatin1(c.expected), RealToStTime(c.stored))
            << c.stored.toString().toStdString();
}

// Whatever was typed, showing the stored value and posting it again without
// touching the edit stores the same hours.
TEST(Duration, ShowingAndPostingAgainKeepsEveryTypedValue) {
    // Runs through all 10,000 four-digit texts, including minutes from 60 to 99.
    for (int hh = 0; hh <= 99; ++hh) {
        for (int mm = 0; mm <= 99; ++mm) {
            const QString typed = QStringLiteral("%1%2")
                                      .arg(hh, 2, 10, QLatin1Char('0'))
                                      .arg(mm, 2, 10, QLatin1Char('0'));
            const double stored = StTimeToReal(Ajusta_Hora(typed));
            const QString shown = Ajusta_Hora(RealToStTime(stored));
            // Compares the stored numbers exactly, not the texts, which may differ: "0075" is
            // stored as 1.25 and comes back as "0115", again 1.25. An inexact round trip would
            // change a budget that nobody touched.
            ASSERT_EQ(stored, StTimeToReal(shown))
                << typed.toStdString() << " shown as " << shown.toStdString();
        }
    }
}

namespace {

class DurationEditTest : public LiveScreenTest {
  protected:
    void SetUp() override {
        LiveScreenTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the screen may be
        // unusable here and the branch must not be opened.
        if (HasFatalFailure())
            return;
        openBranch(QStringLiteral("1"));
    }
};

} // namespace

TEST_F(DurationEditTest, EachBudgetShowsItsStoredDurationWithoutStartingAnEdit) {
    struct {
        const char* numero;
        const char* shown;
    } cases[] = {{"0000000001", "0230"},
                 {"0000000002", "0105"},
                 {"0000000007", "0145"},
                 {"0000000010", "0000"}};
    showPage(frm->tshFormulario);
    for (const auto& c : cases) {
        ASSERT_TRUE(list().locate(QStringLiteral("NRORCAEVENTO"), {QString::fromLatin1(c.numero)}));
        EXPECT_EQ(QString::fromLatin1(c.shown), frm->header().medDuracao->Text()) << c.numero;
        // Moving to another budget rewrites the text of the edit, and that must not be taken for
        // typing, or merely browsing would put the header into Edit.
        EXPECT_EQ(State::Browse, list().state()) << c.numero;
    }
    EXPECT_TRUE(frm->header().medDuracaoChangeAttached);
}

TEST_F(DurationEditTest, TypingADurationWhileViewingStartsAnEditOfTheBudget) {
    showPage(frm->tshFormulario);
    frm->header().medDuracao->setFocus(Qt::TabFocusReason);
    // Selecting everything makes the key replace the shown duration instead of being inserted into
    // it.
    frm->header().medDuracao->selectAll();
    QTest::keyClicks(frm->header().medDuracao, QStringLiteral("3"));
    // The edit starts with the first key, before the field is left, and the list page is locked
    // from then on.
    EXPECT_EQ(State::Edit, list().state());
    EXPECT_FALSE(frm->isPageEnabled(frm->tshFolhaDados));
    // Leaving the edit normalises what was typed and reports nothing.
    moveFocusTo(frm->header().dbeTitulo);
    // A single digit counts as hours, as in Ajusta_Hora, so "3" becomes "0300" and not three
    // minutes.
    EXPECT_EQ(QStringLiteral("0300"), frm->header().medDuracao->Text());
    EXPECT_TRUE(ui().errors().isEmpty());
}

TEST_F(DurationEditTest, LeavingTheEditEmptyKeepsItEmptyAndReportsNothing) {
    showPage(frm->tshFormulario);
    frm->header().medDuracao->setFocus(Qt::TabFocusReason);
    frm->header().medDuracao->selectAll();
    QTest::keyClick(frm->header().medDuracao, Qt::Key_Delete);
    moveFocusTo(frm->header().dbeTitulo);
    // Blank text is not turned into "0000". Leaving the field says nothing; refusing an empty
    // duration is left to Vd_Duracao.
    EXPECT_TRUE(frm->header().medDuracao->Text().isEmpty());
    EXPECT_TRUE(ui().errors().isEmpty());
}

TEST_F(DurationEditTest, TheCheckRefusesAnEmptyDurationOnItsPage) {
    // Starts on another page, so that the check can be seen to bring the header page forward
    // before it aborts.
    showPage(frm->items().tshItens);
    frm->header().medDuracao->setValue(QString());
    ui().expectError("Duração deve ser informada.");
    EXPECT_THROW(frm->header().Vd_Duracao(/*check=*/true), SilentAbort);
    EXPECT_EQ(frm->tshFormulario, frm->activePage());
    // With the check off an empty duration passes.
    EXPECT_NO_THROW(frm->header().Vd_Duracao(/*check=*/false));
}
