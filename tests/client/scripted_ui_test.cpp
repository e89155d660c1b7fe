/*
 * Scripts a ScriptedUi, raises dialogs through it, and checks that the scripted answers come back
 * and that what was shown is recorded. Expectations form a queue: each case fills it first, then
 * calls the dialogs, and verify() reports a scripted dialog that never came. Wrong dialogs are
 * non-fatal test failures, so the cases catch them with EXPECT_NONFATAL_FAILURE and look for part
 * of the message. Pick dialogs also share a DataSet with the test, which reads its current row
 * afterwards. MensErro and the busy indicator functions reach the same ScriptedUi without being
 * handed it.
 */
#include "platform/client/abort.h"
#include "platform/client/scripted_ui.h"
#include "platform/dataset/dataset.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace eventos::client;
using eventos::dataset::DataSet;
using eventos::dataset::DataSource;
using eventos::dataset::FieldDef;

namespace {

// A browse set of event types, as a pick dialog is handed one.
void fill(DataSet& set, const QList<std::pair<const char*, const char*>>& rows) {
    // The fields are defined before createDataSet(), which opens the set on them with no rows.
    set.setFieldDefs({FieldDef::string(QStringLiteral("CDTIPOEVENTO"), 3),
                      FieldDef::string(QStringLiteral("NMTIPOEVENTO"), 30)});
    set.createDataSet();
    for (const auto& [code, name] : rows) {
        set.append();
        set.fieldByName(QStringLiteral("CDTIPOEVENTO")).setAsString(QString::fromUtf8(code));
        set.fieldByName(QStringLiteral("NMTIPOEVENTO")).setAsString(QString::fromUtf8(name));
        set.post();
    }
    // The appends leave the set on its last row. Going back to the first gives each pick a known
    // start, so ending on another row shows that the pick moved it.
    set.first();
}

} // namespace

TEST(ScriptedUi, AnswersQuestionsAndChoicesAsScriptedAndRecordsThem) {
    ScriptedUi ui;
    // Queued in the order the dialogs are raised below. TextMatch::containing needs just the
    // fragment, so "salão" accepts "Deseja cancelar o salão?".
    ui.expectQuestion("Deseja cancelar o item?", mrYes)
        .expectQuestion(TextMatch::containing(QStringLiteral("salão")), mrNo)
        .expectChoice(11)
        .expectNote("Produto com custo zero.");
    EXPECT_EQ(mrYes, ui.question(QStringLiteral("Deseja cancelar o item?"),
                                 DialogType::Confirmation, {Button::Yes, Button::No}));
    EXPECT_EQ(mrNo, ui.question(QStringLiteral("Deseja cancelar o salão?"),
                                DialogType::Confirmation, {Button::Yes, Button::No}));
    // The scripted 11 comes back unchanged, although just two labels are offered.
    EXPECT_EQ(11, ui.choice(QStringLiteral("Mesma quantidade?"), DialogType::Information,
                            {QStringLiteral("Não"), QStringLiteral("Sim")}));
    ui.note(QStringLiteral("Produto com custo zero."));
    // allConsumed() gives the state of the queue as a bool; verify() turns a leftover expectation
    // into a test failure.
    EXPECT_TRUE(ui.allConsumed());
    ui.verify();
    ASSERT_EQ(4, ui.shown().size());
    // The choice is recorded in shown() but is not listed among the questions.
    EXPECT_EQ(QStringList({QStringLiteral("Deseja cancelar o item?"),
                           QStringLiteral("Deseja cancelar o salão?")}),
              ui.questions());
    EXPECT_EQ(QStringList{QStringLiteral("Produto com custo zero.")}, ui.notes());
    EXPECT_EQ(11, ui.shown()[2].result);
}

TEST(ScriptedUi, UnscriptedOrMismatchedDialogsFailTheTest) {
    ScriptedUi ui;
    EXPECT_NONFATAL_FAILURE(ui.showError(QStringLiteral("Produto já cadastrado.")),
                            "Unexpected error box");
    // A wrong text uses up the expectation of the same kind: the later message says "scripted
    // next: note", so this error is no longer in the queue by then.
    ui.expectError("Grupo não cadastrado.");
    EXPECT_NONFATAL_FAILURE(ui.showError(QStringLiteral("Produto não cadastrado.")),
                            "scripted \"Grupo não cadastrado.\"");
    // A dialog of another kind leaves the expectation waiting. The question below does not consume
    // this note, which is why verify() then reports it as never having happened.
    ui.expectNote();
    // Starts at a value that is not an answer, so mrNo below can only have come from question().
    int answer = -1;
    EXPECT_NONFATAL_FAILURE(
        answer = ui.question(QStringLiteral("Continuar?"), DialogType::Confirmation, {Button::Yes}),
        "scripted next: note");
    EXPECT_EQ(mrNo, answer); // an unexpected question is refused
    EXPECT_NONFATAL_FAILURE(ui.verify(), "never happened");
    // Everything was recorded all the same.
    EXPECT_EQ(3, ui.shown().size());
}

TEST(ScriptedUi, LenientModeOnlyRecordsUnscriptedErrors) {
    ScriptedUi ui;
    ui.setLenient(true);
    ui.showError(QStringLiteral("Qualquer erro"));
    ui.note(QStringLiteral("Qualquer aviso"));
    EXPECT_EQ(QStringList{QStringLiteral("Qualquer erro")}, ui.errors());
    // Lenient mode covers boxes that need no answer. A question without a scripted answer still
    // fails.
    EXPECT_NONFATAL_FAILURE(ui.question(QStringLiteral("?"), DialogType::Confirmation, {}),
                            "Unexpected question");
}

TEST(ScriptedUi, PickDialogStandsTheSetOnThePickedRow) {
    DataSet set(QStringLiteral("cdsTipo"));
    fill(set, {{"001", "Casamento"}, {"002", "Aniversário"}, {"003", "Formatura"}});
    DataSource source(&set);
    ScriptedUi ui;
    // A number is a zero-based row, so 2 stands the set on "003". A function picks the row for
    // which it returns true, here "002". A bool just closes the dialog, refused or accepted, and
    // leaves the current row alone.
    ui.expectPick(2, "Tipo de Evento")
        .expectPick([](DataSet& s) {
            return s.fieldByName(QStringLiteral("NMTIPOEVENTO")).asString() ==
                   QStringLiteral("Aniversário");
        })
        .expectPick(false)
        .expectPick(true);
    // The part before the bar is the dialog's title and the part after it the text for an empty
    // set; they are recorded apart as text and emptyText.
    const QString title = QStringLiteral("Tipo de Evento|Não há Tipo de Evento cadastrado.");
    EXPECT_TRUE(ui.pesquisar(&source, title, false, true));
    EXPECT_EQ(QStringLiteral("003"), set.fieldByName(QStringLiteral("CDTIPOEVENTO")).asString());
    EXPECT_TRUE(ui.pesquisar(&source, title, false, true));
    EXPECT_EQ(QStringLiteral("002"), set.fieldByName(QStringLiteral("CDTIPOEVENTO")).asString());
    EXPECT_FALSE(ui.pesquisar(&source, title, false, true));
    EXPECT_TRUE(ui.pesquisar(&source, title, false, true));
    // Still "002" from the second pick, since neither the refusal nor the plain acceptance moved
    // the set.
    EXPECT_EQ(QStringLiteral("002"), set.fieldByName(QStringLiteral("CDTIPOEVENTO")).asString());
    ui.verify();
    ASSERT_EQ(4, ui.shown().size());
    EXPECT_EQ(QStringLiteral("Tipo de Evento"), ui.shown()[0].text);
    EXPECT_EQ(QStringLiteral("Não há Tipo de Evento cadastrado."), ui.shown()[0].emptyText);
}

TEST(ScriptedUi, EmptyPickDialogShowsItsEmptyText) {
    DataSet set(QStringLiteral("cdsTipo"));
    fill(set, {});
    DataSource source(&set);
    ScriptedUi ui;
    ui.expectPickEmpty("Não há produto cadastrado.");
    EXPECT_FALSE(
        ui.pesquisar(&source, QStringLiteral("Produto|Não há produto cadastrado."), false, true));
    ui.verify();
    // Row 0 would be the first row, but an empty set has none, so the pick fails instead of
    // returning quietly.
    ui.expectPick(0);
    EXPECT_NONFATAL_FAILURE(ui.pesquisar(&source, QStringLiteral("Produto"), false, true),
                            "has no rows");
}

TEST(ScriptedUi, PickOfAMissingRowFails) {
    DataSet set(QStringLiteral("cdsTipo"));
    fill(set, {{"001", "Casamento"}});
    DataSource source(&set);
    ScriptedUi ui;
    // With one row the valid index is 0, so 5 is out of range. The failed pick is used up, which
    // lets the next one be judged on its own.
    ui.expectPick(5);
    EXPECT_NONFATAL_FAILURE(ui.pesquisar(&source, QStringLiteral("Tipo"), false, true),
                            "which has 1 rows");
    ui.expectPick([](DataSet&) { return false; });
    EXPECT_NONFATAL_FAILURE(ui.pesquisar(&source, QStringLiteral("Tipo"), false, true),
                            "matches the scripted pick");
}

TEST(ScriptedUi, PickListAndScreenLoaderFollowTheScript) {
    DataSet set(QStringLiteral("qryTipoEvento"));
    fill(set, {{"001", "Casamento"}, {"003", "Formatura"}});
    ScriptedUi ui;
    QVariantList received;
    // The function given to expectLoadBPL runs in place of the loaded screen and receives the
    // call's parameters. It captures received by reference, so that list has to outlive the
    // ui.loadBPL() call.
    ui.expectPickList(QStringLiteral("001,003"), "Tipo de Evento")
        .expectLoadBPL(QStringLiteral("ORE03302"),
                       [&](const QVariantList& params) { received = params; })
        .expectLoadBPL(
            QStringLiteral("ORE00610"),
            [](const QVariantList&) { MensErro(QStringLiteral("Módulo não encontrado.")); })
        .expectError("Módulo não encontrado.");
    EXPECT_EQ(QStringLiteral("001,003"),
              ui.pesquisaLista(&set, QStringLiteral("Tipo de Evento"),
                               QStringLiteral("CDTIPOEVENTO"), QStringLiteral("001")));
    ui.loadBPL(QStringLiteral("ORE03302"),
               {QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("00")});
    EXPECT_EQ(3, received.size());
    // MensErro shows its error box and then throws SilentAbort, which passes out through
    // loadBPL(). The box comes up during the load, so its expectation is queued after that of the
    // load.
    EXPECT_THROW(ui.loadBPL(QStringLiteral("ORE00610"), {}), SilentAbort);
    ui.verify();
    // The starting selection "001" is recorded as the pick list's first parameter, apart from the
    // scripted result "001,003".
    EXPECT_EQ(QStringLiteral("001"), ui.shown()[0].params.value(0).toString());

    ui.expectLoadBPL(QStringLiteral("ORE03302"));
    EXPECT_NONFATAL_FAILURE(ui.loadBPL(QStringLiteral("ORE00610"), {}), "scripted ORE03302");
}

TEST(ScriptedUi, CountsTheBusyIndicatorAndFlagsImbalance) {
    ScriptedUi ui;
    ui.expectError("falhou");
    ActiveShowAvi(6);
    ActiveShowAvi(1);
    ui.showError(QStringLiteral("falhou"));
    // The depth counts nested activations and is still 2 after the error box, so each one needs
    // its own DeactiveShowAvi().
    EXPECT_EQ(2, ui.busyDepth());
    DeactiveShowAvi();
    DeactiveShowAvi();
    // The kinds stay listed in the order they were activated, even after the indicator is off.
    EXPECT_EQ(QList<int>({6, 1}), ui.busyKinds());
    // The error box came while the work was under way, the indicator set aside.
    EXPECT_FALSE(ui.shown()[0].busy);
    EXPECT_FALSE(ui.busy());
    EXPECT_NONFATAL_FAILURE(DeactiveShowAvi(), "while not on");
    ActiveShowAvi(6);
    EXPECT_NONFATAL_FAILURE(ui.verify(), "still on");
    // Balances the activation above, so the count is back at zero when the test ends.
    DeactiveShowAvi();
}

// While a dialog is up the indicator is off the screen; work the dialog
// starts shows it again for its own time, and it is back once the dialog ends.
TEST(ScriptedUi, EveryDialogSetsTheBusyIndicatorAside) {
    ScriptedUi ui;
    bool shownInScreen = false, shownAfterInnerWork = true;
    ui.expectQuestion("Continuar?", mrYes)
        .expectNote("Pronto.")
        .expectLoadBPL(QStringLiteral("ORE00610"), [&](const QVariantList&) {
            // Opened while the outer indicator is set aside for the loaded screen. It ends with
            // this function, before control returns to the outer work.
            BusyScope inner(6);
            shownInScreen = ui.busyShown();
        });
    {
        // The enclosing block ends this scope before verify(), which would otherwise report the
        // indicator as still on.
        BusyScope busy(1);
        EXPECT_TRUE(ui.busyShown());
        EXPECT_EQ(mrYes, ui.question(QStringLiteral("Continuar?"), DialogType::Confirmation,
                                     {Button::Yes, Button::No}));
        EXPECT_TRUE(ui.busyShown()); // back for the work that follows
        ui.note(QStringLiteral("Pronto."));
        ui.loadBPL(QStringLiteral("ORE00610"), {});
        shownAfterInnerWork = ui.busyShown();
    }
    ui.verify();
    EXPECT_FALSE(ui.busyShown());
    ASSERT_EQ(3, ui.shown().size());
    for (const auto& s : ui.shown())
        EXPECT_FALSE(s.busy) << s.text.toStdString();
    EXPECT_TRUE(shownInScreen);
    EXPECT_TRUE(shownAfterInnerWork);
}
