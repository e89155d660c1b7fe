// The filter dialog ORE03301 as a user drives it: offscreen real widgets,
// QTest input, the scripted UI double for messages and list picks, and a real
// SQLite lookup database for the type lists.
#include "filter_dialog/cria_filtro.h"
#include "filter_dialog/frm_filtro.h"
#include "platform/client/scripted_ui.h"
#include "tests/filter_dialog/filter_support.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using eventos::client::ScriptedUi;
using eventos::client::TextMatch;
using eventos::filter::TFiltro;
using namespace eventos::filter;
using namespace eventos::filter::testing;

namespace {

// The expected messages and titles are handed to the scripted UI as they stand, so a change of
// wording in the dialog has to be made here as well.
const QString kLEvento = QStringLiteral("Tipo de evento deve ser informado.");
const QString kLServico = QStringLiteral("Tipo de serviço deve ser informado.");
const QString kIniMenor =
    QStringLiteral("Quantidade inicial deve ser menor que a quantidade final.");
const QString kIniInfo = QStringLiteral("Quantidade inicial deve ser informada.");
const QString kFinInfo = QStringLiteral("Quantidade final deve ser informada.");
const QString kTituloEvento = QStringLiteral("Tipo de Evento");
const QString kTituloServico = QStringLiteral("Tipo de Serviço");

// Comparing as std::string lets the checks use plain literals and makes a failure print readable
// text. The conversion gives UTF-8, so accented texts compare correctly with the literals of this
// source.
std::string s(const QString& t) {
    return t.toStdString();
}

// Builds the whole filter a test starts from. The branch is fixed at 0001 so that expectSameFiltro
// also notices a dialog that touches it.
TFiltro filtro(bool evTodos, const QString& evLista, bool svTodos, const QString& svLista,
               const QString& de = {}, const QString& ate = {}) {
    TFiltro f;
    f.Evento = {evTodos, evLista};
    f.Servico = {svTodos, svLista};
    // The "all" flag of the guest range follows from the lower bound alone: "5" with no upper
    // bound gives {false, "5", ""}, and an empty pair gives {true, "", ""}.
    f.Quantidade = {de.isEmpty(), de, ate};
    f.Filial = QStringLiteral("0001");
    return f;
}

// Uses EXPECT rather than ASSERT so that one run reports each field that differs, not just the
// first.
void expectSameFiltro(const TFiltro& expected, const TFiltro& actual) {
    EXPECT_EQ(expected.Evento.Todos, actual.Evento.Todos);
    EXPECT_EQ(s(expected.Evento.Lista), s(actual.Evento.Lista));
    EXPECT_EQ(expected.Servico.Todos, actual.Servico.Todos);
    EXPECT_EQ(s(expected.Servico.Lista), s(actual.Servico.Lista));
    EXPECT_EQ(expected.Quantidade.Todos, actual.Quantidade.Todos);
    EXPECT_EQ(s(expected.Quantidade.De), s(actual.Quantidade.De));
    EXPECT_EQ(s(expected.Quantidade.Ate), s(actual.Quantidade.Ate));
    EXPECT_EQ(s(expected.Filial), s(actual.Filial));
}

// Opens the dialog on f, lets act play the user, and returns whether it ended
// confirmed. act must end the dialog.
bool runDialog(TFiltro& f, const std::function<void(TfrmFiltro&)>& act) {
    // Shows whether act really ran. Without it a dialog that failed to open would pass unnoticed,
    // since the checks live inside act.
    bool reached = false;
    // Has to be set up before the call below, which returns only once the dialog has ended.
    // Capturing by reference is fine because the locals outlive that call.
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TfrmFiltro*>(w);
        // A failed ASSERT leaves only this lambda, so act is skipped and reached stays false,
        // which the check after the call then reports as well.
        ASSERT_NE(nullptr, dialog) << "the modal widget is not the filter dialog";
        reached = true;
        act(*dialog);
    });
    const bool confirmed = CriaFiltroOrcPadrao(f);
    EXPECT_TRUE(reached);
    return confirmed;
}

// Sends a real press and release to the widget, so a disabled button ignores it as it would for a
// user. Calling the slot directly would bypass that.
void click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces the text of a guest edit the way a user does: select all, erase, type.
void retype(QLineEdit* e, const QString& text) {
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    // An empty text sends no keys, which leaves the edit erased; the range cases with a blank
    // bound rely on this. Typing key by key also puts each character through the edit's own input
    // filter.
    QTest::keyClicks(e, text);
}

// The dialog as the user sees it after it has released itself.
void flushReleases() {
    // A deleteLater is carried out only when an event loop gets control again, and none runs
    // between two modal calls in a test. This delivers the pending deletions, for all objects, at
    // once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs each test on a new database and a new UI script, while the dialog unit's state is shared by
// the whole program and must be reset by hand. The default database holds event types 001 and 002
// and service types 001 and 007, the codes most picks below use.
class FilterDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // The members are constructed before SetUp, and LookupDb already calls app() in its
        // constructor, so this returns the existing application.
        app();
        resetFiltroUnit();
    }
    void TearDown() override {
        // Closed dialogs are deleted first, while the database member still exists: its destructor
        // removes the connection the type lists are read through, which should no longer be in use
        // by then.
        flushReleases();
        resetFiltroUnit();
    }
    LookupDb db;
    ScriptedUi ui;
};

} // namespace

// --- opening ---------------------------------------------------------------------

TEST_F(FilterDialog, ShowsItsDesignTextsAndStartsOnConfirm) {
    TFiltro f = filtro(true, {}, true, {});
    runDialog(f, [&](TfrmFiltro& d) {
        EXPECT_EQ("Filtro do Orçamento Padrão", s(d.windowTitle()));
        EXPECT_EQ("Tipo de Evento", s(d.grbTipoEvento->title()));
        EXPECT_EQ("Tipo de Serviço", s(d.grbTipoServico->title()));
        EXPECT_EQ("Qt. Convidados", s(d.grbQtConv->title()));
        for (QGroupBox* g : {d.grbTipoEvento, d.grbTipoServico, d.grbQtConv}) {
            // The loop covers the three groups alike and also checks that they share one parent,
            // the outer group.
            EXPECT_TRUE(g->font().bold()) << s(g->objectName());
            EXPECT_EQ(d.grbFiltroPadrao, g->parentWidget());
        }
        // Qt widgets inherit the font of their parent, so a bold group would turn its radio
        // buttons bold too unless they are given a normal font of their own.
        EXPECT_FALSE(d.rbtTEvento->font().bold());
        EXPECT_EQ("Todos", s(d.rbtTEvento->text()));
        EXPECT_EQ("Lista", s(d.rbtLEvento->text()));
        EXPECT_EQ("Todos", s(d.rbtTServico->text()));
        EXPECT_EQ("Lista", s(d.rbtLServico->text()));
        EXPECT_EQ("de", s(d.lblConvDe->text()));
        EXPECT_EQ("até", s(d.lblConvAte->text()));
        EXPECT_EQ("Pesquisar", s(d.btnEvento->toolTip()));
        EXPECT_EQ("Pesquisar", s(d.btnServico->toolTip()));
        // Ten characters still admit numbers above 2147483647, such as 9999999999, so the length
        // limit does not replace the integer check made on confirming.
        EXPECT_EQ(10, d.edtConvDe->maxLength());
        EXPECT_EQ(10, d.edtConvAte->maxLength());
        // QWidget::focusWidget names the child that holds focus within its window, so the check
        // does not depend on the offscreen window being active.
        EXPECT_EQ(d.sbtConfirma, d.focusWidget());
        // Each act has to close the dialog in some way, or the modal call in runDialog would not
        // return.
        click(d.sbtCancel);
    });
}

TEST_F(FilterDialog, FirstActivationShowsTheFilter) {
    // The cases pair "all" with a kept list and a lower bound with no upper one, because the
    // dialog must show such a filter as it is; a half range is refused only on confirming.
    struct Case {
        const char* name;
        TFiltro start;
    } cases[] = {
        {"events all, services listed", filtro(true, {}, false, "001,007", "10", "200")},
        {"events listed, services all", filtro(false, "002", true, "007", {}, {})},
        {"both listed", filtro(false, "001,002", false, "001", "5", {})},
        {"both all, lists kept", filtro(true, "001", true, "007", "50", "50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog works on a copy, so c.start stays as the reference for the checks on show and
        // after cancelling.
        TFiltro f = c.start;
        runDialog(f, [&](TfrmFiltro& d) {
            EXPECT_EQ(c.start.Evento.Todos, d.rbtTEvento->isChecked());
            EXPECT_EQ(!c.start.Evento.Todos, d.rbtLEvento->isChecked());
            EXPECT_EQ(!c.start.Evento.Todos, d.btnEvento->isEnabled());
            EXPECT_EQ(c.start.Servico.Todos, d.rbtTServico->isChecked());
            EXPECT_EQ(!c.start.Servico.Todos, d.rbtLServico->isChecked());
            EXPECT_EQ(!c.start.Servico.Todos, d.btnServico->isEnabled());
            EXPECT_EQ(s(c.start.Quantidade.De), s(d.edtConvDe->text()));
            EXPECT_EQ(s(c.start.Quantidade.Ate), s(d.edtConvAte->text()));
            // While the dialog is open the picked codes live in the unit's state, not in f, and
            // they are loaded even when the group is set to "all".
            EXPECT_EQ(s(c.start.Evento.Lista), s(filtroUnit().stEvento));
            EXPECT_EQ(s(c.start.Servico.Lista), s(filtroUnit().stServico));
            // By the time act runs, the first activation has already happened, so the first-time
            // flag is down while the created flag is up.
            EXPECT_FALSE(filtroUnit().boPrimVez);
            EXPECT_TRUE(filtroUnit().boIdCriado);
            click(d.sbtCancel);
        });
        expectSameFiltro(c.start, f);
    }
}

TEST_F(FilterDialog, CreationWaitsForTheFirstActivationToShowTheFilter) {
    // Builds the dialog directly instead of through runDialog, which hands over the dialog only
    // after its activation and could not show the state before it.
    TFiltro f = filtro(false, "001", false, "007", "10", "20");
    TfrmFiltro d(f);
    d.create();
    EXPECT_TRUE(filtroUnit().boPrimVez);
    EXPECT_TRUE(d.edtConvDe->text().isEmpty());
    // The filter asks for a list here, so a checked "all" radio proves that creation has not yet
    // read it.
    EXPECT_TRUE(d.rbtTEvento->isChecked()) << "the design choice until activated";
    EXPECT_FALSE(d.btnEvento->isEnabled());
    // Called by hand to play the first activation. It copies the filter into the widgets and the
    // unit's lists and then lowers the first-time flag.
    d.FormActivate();
    EXPECT_FALSE(filtroUnit().boPrimVez);
    EXPECT_TRUE(d.rbtLEvento->isChecked());
    EXPECT_TRUE(d.btnServico->isEnabled());
    EXPECT_EQ("10", s(d.edtConvDe->text()));
    EXPECT_EQ("001", s(filtroUnit().stEvento));
}

TEST_F(FilterDialog, LaterActivationsKeepWhatTheUserSet) {
    TFiltro f = filtro(true, {}, true, {}, "10", "20");
    runDialog(f, [&](TfrmFiltro& d) {
        // The user's choices differ from the filter on purpose: a second load would bring back
        // "all" and 10, while the upper bound shows that an untouched field stays too.
        click(d.rbtLEvento);
        retype(d.edtConvDe, "30");
        // Back from a message box or the list dialog: the window is activated again.
        QEvent activate(QEvent::WindowActivate);
        // sendEvent delivers the event before it returns, so the effect of the activation can be
        // checked on the next line.
        QApplication::sendEvent(&d, &activate);
        EXPECT_TRUE(d.rbtLEvento->isChecked());
        EXPECT_TRUE(d.btnEvento->isEnabled());
        EXPECT_EQ("30", s(d.edtConvDe->text()));
        EXPECT_EQ("20", s(d.edtConvAte->text()));
        click(d.sbtCancel);
    });
}

TEST_F(FilterDialog, RadioClicksEnableTheSearchButtonOfTheirGroup) {
    TFiltro f = filtro(true, {}, true, {});
    runDialog(f, [&](TfrmFiltro& d) {
        struct Group {
            QRadioButton* todos;
            QRadioButton* lista;
            QToolButton* search;
            // The search button of the other group, watched to show that the two groups do not
            // enable each other's button.
            QToolButton* other;
        } groups[] = {{d.rbtTEvento, d.rbtLEvento, d.btnEvento, d.btnServico},
                      {d.rbtTServico, d.rbtLServico, d.btnServico, d.btnEvento}};
        for (const Group& g : groups) {
            SCOPED_TRACE(s(g.lista->objectName()));
            EXPECT_FALSE(g.search->isEnabled());
            click(g.lista);
            EXPECT_TRUE(g.lista->isChecked());
            EXPECT_TRUE(g.search->isEnabled());
            EXPECT_FALSE(g.other->isEnabled());
            // Going back to "all" also restores the starting state, so the second group begins
            // with both search buttons disabled.
            click(g.todos);
            EXPECT_TRUE(g.todos->isChecked());
            EXPECT_FALSE(g.search->isEnabled());
        }
        click(d.sbtCancel);
    });
}

// --- guest range ------------------------------------------------------------------

TEST_F(FilterDialog, GuestRangeChecks) {
    // Equal bounds pass, although the message speaks of "less than": 50 to 50 is accepted and 80
    // to 50 is not. Two blanks mean no limit, one blank is refused with focus on the blank edit.
    // 2147483648 is one above the largest 32-bit integer, and 9999999999 to 50 must report the bad
    // number, not the order of the bounds.
    struct Case {
        const char* de;
        const char* ate;
        QString error; // empty: accepted
        const char* focus;
    } cases[] = {
        {"50", "50", {}, nullptr},
        {"1", "9999", {}, nullptr},
        {"", "", {}, nullptr},
        {"80", "50", kIniMenor, "edtConvDe"},
        {"", "50", kIniInfo, "edtConvDe"},
        {"50", "", kFinInfo, "edtConvAte"},
        {"9999999999", "50", QStringLiteral("\"9999999999\" não é um número inteiro válido."),
         "edtConvDe"},
        {"10", "2147483648", QStringLiteral("\"2147483648\" não é um número inteiro válido."),
         "edtConvAte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.de) + " to " + c.ate);
        // 7 and 8 occur in none of the typed ranges, so a value written too early or left behind
        // shows up in the comparison.
        const TFiltro start = filtro(true, {}, true, {}, "7", "8");
        TFiltro f = start;
        // The script is filled before the dialog opens because the message appears inside the
        // modal call.
        if (!c.error.isEmpty())
            ui.expectError(c.error);
        const bool confirmed = runDialog(f, [&](TfrmFiltro& d) {
            retype(d.edtConvDe, QString::fromLatin1(c.de));
            retype(d.edtConvAte, QString::fromLatin1(c.ate));
            click(d.sbtConfirma);
            // An accepted range has already ended the dialog at this point, so the checks on an
            // open dialog and the cancel click apply to refused cases only.
            if (c.error.isEmpty())
                return;
            EXPECT_TRUE(d.isVisible()) << "a refused range must keep the dialog open";
            // Refused cases must name a focus widget: the null entries of the accepted ones would
            // not be valid to compare with a std::string, and the return above keeps them away
            // from here.
            EXPECT_EQ(c.focus, s(d.focusWidget() ? d.focusWidget()->objectName() : QString()));
            expectSameFiltro(start, f);
            click(d.sbtCancel);
        });
        ui.verify();
        if (c.error.isEmpty()) {
            EXPECT_TRUE(confirmed);
            // The flag is derived from the typed lower bound: blank gives true, "50" gives false.
            // The bounds themselves are stored as text, exactly as typed.
            EXPECT_EQ(QString::fromLatin1(c.de).isEmpty(), f.Quantidade.Todos);
            EXPECT_EQ(c.de, s(f.Quantidade.De));
            EXPECT_EQ(c.ate, s(f.Quantidade.Ate));
        } else {
            EXPECT_FALSE(confirmed);
            expectSameFiltro(start, f);
        }
    }
}

TEST_F(FilterDialog, GuestEditsTakeDigitsAndBackspaceOnly) {
    // Refused characters are dropped one at a time while the digits around them stay, so "1,5"
    // becomes 15 and "-5" becomes 5. The last case types eleven digits, and the length limit of
    // ten cuts off the final 1.
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"123", "123"}, {"12a3", "123"},   {"-5", "5"}, {" 7 ", "7"},
        {"1,5", "15"},  {"2.000", "2000"}, {"x", ""},   {"12345678901", "1234567890"},
    };
    TFiltro f = filtro(true, {}, true, {});
    runDialog(f, [&](TfrmFiltro& d) {
        for (QLineEdit* e : {d.edtConvDe, d.edtConvAte})
            for (const Case& c : cases) {
                SCOPED_TRACE(s(e->objectName()) + " typed " + c.typed);
                retype(e, QString::fromLatin1(c.typed));
                EXPECT_EQ(c.shown, s(e->text()));
            }
        retype(d.edtConvDe, "456");
        // Backspace takes the last digit, 456 to 45; Home followed by Delete then takes the first,
        // leaving 5.
        QTest::keyClick(d.edtConvDe, Qt::Key_Backspace);
        EXPECT_EQ("45", s(d.edtConvDe->text()));
        // Editing keys still work on the digits.
        QTest::keyClick(d.edtConvDe, Qt::Key_Home);
        QTest::keyClick(d.edtConvDe, Qt::Key_Delete);
        EXPECT_EQ("5", s(d.edtConvDe->text()));
        click(d.sbtCancel);
    });
}

// --- lists ------------------------------------------------------------------------

TEST_F(FilterDialog, ListChoiceWithoutCodesIsRefused) {
    // With both lists empty only one error is expected, so the check must stop at the events and
    // not go on to the services.
    struct Case {
        const char* name;
        bool evLista, svLista;
        QString error;
        const char* focus;
    } cases[] = {
        {"events", true, false, kLEvento, "rbtLEvento"},
        {"services", false, true, kLServico, "rbtLServico"},
        {"both: events first", true, true, kLEvento, "rbtLEvento"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFiltro start = filtro(true, {}, true, {}, "1", "2");
        TFiltro f = start;
        ui.expectError(c.error);
        runDialog(f, [&](TfrmFiltro& d) {
            if (c.evLista)
                click(d.rbtLEvento);
            if (c.svLista)
                click(d.rbtLServico);
            // Clicking a list radio may leave the focus on it. Moving it to the confirm button
            // first makes sure that the focus found afterwards was set by the refusal.
            d.sbtConfirma->setFocus();
            click(d.sbtConfirma);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(c.focus, s(d.focusWidget() ? d.focusWidget()->objectName() : QString()));
            click(d.sbtCancel);
        });
        ui.verify();
        expectSameFiltro(start, f);
    }
}

TEST_F(FilterDialog, ListCheckComesBeforeTheRangeCheck) {
    TFiltro f = filtro(true, {}, true, {});
    // Two things are wrong on the first confirm, the empty service list and the missing upper
    // bound, and only the first is reported. Once 007 is picked, the second confirm gets as far as
    // the range. The chain lists the prompts in the order they must appear.
    ui.expectError(kLServico).expectPickList("007", kTituloServico).expectError(kFinInfo);
    runDialog(f, [&](TfrmFiltro& d) {
        click(d.rbtLServico);
        retype(d.edtConvDe, "10");
        click(d.sbtConfirma);
        click(d.btnServico);
        click(d.sbtConfirma);
        EXPECT_EQ(d.edtConvAte, d.focusWidget());
        click(d.sbtCancel);
    });
}

TEST_F(FilterDialog, PicksAreKeptAfterTheListAndAfterAnError) {
    TFiltro f = filtro(true, {}, true, {});
    // The second event pick answers 002 alone, so the final filter shows whether a new pick
    // replaces the earlier codes or adds to them.
    ui.expectPickList("001,002", kTituloEvento)
        .expectError(kLServico)
        .expectPickList("002", kTituloEvento)
        .expectPickList("007", kTituloServico);
    const bool confirmed = runDialog(f, [&](TfrmFiltro& d) {
        click(d.rbtLEvento);
        click(d.btnEvento);
        EXPECT_TRUE(d.rbtLEvento->isChecked());
        EXPECT_EQ("001,002", s(filtroUnit().stEvento));
        click(d.rbtLServico);
        click(d.sbtConfirma); // services still to be picked
        // Plays the return from the error message, which activates the window again and must not
        // reload the empty filter over the picks.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&d, &activate);
        EXPECT_TRUE(d.rbtLEvento->isChecked());
        EXPECT_TRUE(d.rbtLServico->isChecked());
        EXPECT_EQ("001,002", s(filtroUnit().stEvento));
        click(d.btnEvento);
        click(d.btnServico);
        click(d.sbtConfirma);
    });
    ui.verify();
    EXPECT_TRUE(confirmed);
    // Each list starts from the codes picked before.
    QStringList starts;
    // The script's record also holds the error, so only the pick lists are gathered. Each entry
    // joins the code field and the first parameter, the codes the list opened with: nothing for
    // the first event pick, 001,002 for the second, nothing for the services.
    for (const ScriptedUi::Shown& shown : ui.shown())
        if (shown.kind == ScriptedUi::Kind::PickList)
            starts << shown.code + QLatin1Char(':') + shown.params.value(0).toString();
    EXPECT_EQ(s(QStringLiteral("CDTIPOEVENTO:|CDTIPOEVENTO:001,002|CDTPSERVEVEN:")),
              s(starts.join(QLatin1Char('|'))));
    EXPECT_FALSE(f.Evento.Todos);
    EXPECT_EQ("002", s(f.Evento.Lista));
    EXPECT_FALSE(f.Servico.Todos);
    EXPECT_EQ("007", s(f.Servico.Lista));
    EXPECT_TRUE(f.Quantidade.Todos);
    EXPECT_EQ("0001", s(f.Filial)) << "the branch is the screen's, not the dialog's";
}

TEST_F(FilterDialog, ConfirmWritesTheListsWhateverTheRadioChoice) {
    // Switching back to "all" does not clear the picked codes, and a list that was not touched is
    // written back as it came. A filter can therefore carry codes while its "all" flag is set.
    TFiltro f = filtro(true, {}, true, "001");
    ui.expectPickList("001,002", kTituloEvento);
    EXPECT_TRUE(runDialog(f, [&](TfrmFiltro& d) {
        click(d.rbtLEvento);
        click(d.btnEvento);
        click(d.rbtTEvento);
        click(d.sbtConfirma);
    }));
    EXPECT_TRUE(f.Evento.Todos);
    EXPECT_EQ("001,002", s(f.Evento.Lista));
    EXPECT_TRUE(f.Servico.Todos);
    EXPECT_EQ("001", s(f.Servico.Lista));
}

TEST_F(FilterDialog, F9OnAListRadioOpensItsList) {
    struct Case {
        // A pointer to member, because the table is built before any dialog exists; it is applied
        // to the open dialog inside act.
        QRadioButton* TfrmFiltro::*radio;
        QString title;
        const char* codeField;
    } cases[] = {
        {&TfrmFiltro::rbtLEvento, kTituloEvento, "CDTIPOEVENTO"},
        {&TfrmFiltro::rbtLServico, kTituloServico, "CDTPSERVEVEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeField);
        // Both groups start on "list", so each radio under test is already the checked one of its
        // group.
        TFiltro f = filtro(false, {}, false, {});
        // The UI double is shared by the cases, and the count of one further down would otherwise
        // include the list of the previous case.
        ui.clearShown();
        ui.expectPickList("001", c.title);
        runDialog(f, [&](TfrmFiltro& d) {
            QRadioButton* r = d.*c.radio;
            r->setFocus();
            QTest::keyClick(r, Qt::Key_F9);
            // F9 anywhere else opens nothing (an unexpected list fails the test).
            QTest::keyClick(d.rbtTEvento, Qt::Key_F9);
            QTest::keyClick(d.edtConvDe, Qt::Key_F9);
            click(d.sbtCancel);
        });
        ui.verify();
        // ASSERT, because front() must not be called on an empty record.
        ASSERT_EQ(1, ui.shown().size());
        EXPECT_EQ(ScriptedUi::Kind::PickList, ui.shown().front().kind);
        EXPECT_EQ(c.codeField, s(ui.shown().front().code));
    }
}

TEST_F(FilterDialog, KeyboardOnlyRoad) {
    TFiltro f = filtro(true, {}, true, {});
    ui.expectPickList("002", kTituloEvento);
    EXPECT_TRUE(runDialog(f, [&](TfrmFiltro& d) {
        // Arrow keys follow the application's focus, which needs the window active.
        QApplication::setActiveWindow(&d);
        // A failure here leaves only the lambda, before any of the key presses that depend on an
        // active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.rbtTEvento->setFocus();
        QTest::keyClick(d.rbtTEvento, Qt::Key_Right); // arrows move the choice in a group
        EXPECT_TRUE(d.rbtLEvento->isChecked());
        EXPECT_TRUE(d.btnEvento->isEnabled());
        // F9 opens a list only from a list radio, so the test first makes sure that the arrow key
        // moved the focus along with the choice.
        ASSERT_EQ(d.rbtLEvento, d.focusWidget());
        QTest::keyClick(d.rbtLEvento, Qt::Key_F9);
        d.edtConvDe->setFocus();
        QTest::keyClicks(d.edtConvDe, "20");
        d.edtConvAte->setFocus();
        QTest::keyClicks(d.edtConvAte, "40");
        QTest::keyClick(d.edtConvAte, Qt::Key_Return); // Enter confirms
    }));
    ui.verify();
    EXPECT_FALSE(f.Evento.Todos);
    EXPECT_EQ("002", s(f.Evento.Lista));
    EXPECT_EQ("20", s(f.Quantidade.De));
    EXPECT_EQ("40", s(f.Quantidade.Ate));
}

TEST_F(FilterDialog, ListsAreReadOncePerDialog) {
    TFiltro f = filtro(false, {}, false, {});
    // Two picks for each group in the first dialog: the first opens the query, the second has to
    // reuse it.
    ui.expectPickList("001", kTituloEvento)
        .expectPickList("001,003", kTituloEvento)
        .expectPickList("007", kTituloServico)
        .expectPickList("007", kTituloServico);
    runDialog(f, [&](TfrmFiltro& d) {
        click(d.btnEvento);
        EXPECT_EQ(2, d.qryTipoEvento->dataSet().recordCount());
        // Written through a separate connection, so the row really is in the file. The count
        // staying at 2 then shows that the open query was kept, not that the row was missing.
        db.addEvento("003", "Bodas");
        click(d.btnEvento);
        EXPECT_EQ(2, d.qryTipoEvento->dataSet().recordCount())
            << "the second pick must not read the table again";
        EXPECT_FALSE(d.qryTipoServico->Active()) << "a list is read only when first used";
        click(d.btnServico);
        db.addServico("009", "Jantar");
        click(d.btnServico);
        EXPECT_EQ(2, d.qryTipoServico->dataSet().recordCount());
        click(d.sbtCancel);
    });
    ui.expectPickList("003", kTituloEvento);
    runDialog(f, [&](TfrmFiltro& d) {
        click(d.btnEvento);
        // The two original event types plus 003, added while the first dialog was open.
        EXPECT_EQ(3, d.qryTipoEvento->dataSet().recordCount()) << "a new dialog reads afresh";
        click(d.sbtCancel);
    });
    ui.verify();
}

TEST(FilterDialogLookup, EmptyOrFailingTypeTableEndsTheClick) {
    // A plain TEST, since the fixture would already hold the default tables under the one
    // connection name that each case needs for its own database. An existing table without rows
    // gives the dialog's own message; a missing table gives the database's error text, of which
    // only the table name is matched.
    struct Case {
        const char* name;
        TypeTable eventos, servicos;
        bool servico; // which group's search is pressed
        TextMatch error;
        const char* focus;
    } cases[] = {
        {"no event type",
         {true, {}},
         {true, {{"001", "Buffet"}}},
         false,
         TextMatch("Não há Tipo de Evento cadastrado."),
         "rbtLEvento"},
        {"no service type",
         {true, {{"001", "Casamento"}}},
         {true, {}},
         true,
         TextMatch("Não há Tipo de Serviço cadastrado."),
         "rbtLServico"},
        {"event table missing",
         {false, {}},
         {true, {}},
         false,
         TextMatch::containing("TIPOEVENTO"),
         "rbtLEvento"},
        {"service table missing",
         {true, {}},
         {false, {}},
         true,
         TextMatch::containing("TIPOSERVEVEN"),
         "rbtLServico"},
    };
    app();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetFiltroUnit();
        // Declared inside the loop so that its destructor frees the connection name before the
        // next case registers it again.
        LookupDb db(c.eventos, c.servicos);
        ScriptedUi ui;
        ui.expectError(c.error);
        // Both groups start on "list" because the search buttons are disabled otherwise and the
        // click would do nothing.
        TFiltro f = filtro(false, {}, false, {});
        runDialog(f, [&](TfrmFiltro& d) {
            // Puts the focus elsewhere first, so that finding it on the radio proves that the
            // failed search moved it.
            d.sbtConfirma->setFocus();
            click(c.servico ? d.btnServico : d.btnEvento);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(c.focus, s(d.focusWidget() ? d.focusWidget()->objectName() : QString()));
            click(d.sbtCancel);
        });
        ui.verify();
        for (const ScriptedUi::Shown& shown : ui.shown())
            EXPECT_NE(ScriptedUi::Kind::PickList, shown.kind) << "the list must not open";
        // Without the fixture's TearDown the closed dialog has to be deleted here, before db goes
        // out of scope with its connection.
        flushReleases();
    }
    resetFiltroUnit();
}

// --- outcome ----------------------------------------------------------------------

TEST_F(FilterDialog, CancelLeavesTheFilterUnchangedAfterPicks) {
    // Three ways to leave without confirming, which must all give the same outcome.
    struct Case {
        const char* name;
        std::function<void(TfrmFiltro&)> end;
    } cases[] = {
        {"cancel button", [](TfrmFiltro& d) { click(d.sbtCancel); }},
        {"Esc", [](TfrmFiltro& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"window closed", [](TfrmFiltro& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFiltro start = filtro(true, "001", false, "007", "10", "20");
        TFiltro f = start;
        ui.expectPickList("001,002", kTituloEvento).expectPickList("001", kTituloServico);
        const bool confirmed = runDialog(f, [&](TfrmFiltro& d) {
            // The events start on "all" and need this click before their search button responds;
            // the services start on "list" and do not.
            click(d.rbtLEvento);
            click(d.btnEvento);
            click(d.btnServico);
            retype(d.edtConvDe, "1");
            // Leaves 1 with no upper bound, a range that confirming would refuse. No error is
            // scripted, so cancelling must not check it.
            retype(d.edtConvAte, "");
            c.end(d);
        });
        ui.verify();
        EXPECT_FALSE(confirmed);
        expectSameFiltro(start, f);
        // The result is 0 while there is no outcome, 1 after confirming and 2 after any of these
        // ways out.
        EXPECT_EQ(2, FiltroModalResult());
        EXPECT_FALSE(FiltroConfirmado());
    }
}

TEST_F(FilterDialog, OutcomeStaysReadableAfterTheDialogReleasedItself) {
    TFiltro f = filtro(true, {}, true, {});
    // A QPointer turns null when its object is deleted, which makes the dialog's release visible
    // without touching freed memory.
    QPointer<TfrmFiltro> first;
    EXPECT_EQ(0, FiltroModalResult());
    EXPECT_TRUE(runDialog(f, [&](TfrmFiltro& d) {
        first = &d;
        EXPECT_EQ(0, FiltroModalResult()) << "no outcome while the dialog is on show";
        click(d.sbtConfirma);
    }));
    // The created flag drops when the dialog closes, before the object itself is deleted by the
    // flush below.
    EXPECT_FALSE(filtroUnit().boIdCriado);
    flushReleases();
    EXPECT_TRUE(first.isNull()) << "the dialog releases itself once closed";
    EXPECT_EQ(1, FiltroModalResult());
    EXPECT_TRUE(FiltroConfirmado());

    // The next opening builds a fresh dialog that shows the filter again.
    f.Evento = {false, QStringLiteral("002")};
    EXPECT_FALSE(runDialog(f, [&](TfrmFiltro& d) {
        EXPECT_NE(first.data(), &d);
        EXPECT_TRUE(d.rbtLEvento->isChecked());
        EXPECT_EQ("002", s(filtroUnit().stEvento));
        click(d.sbtCancel);
    }));
    flushReleases();
    // The outcome belongs to the latest dialog: the 1 left by the first has been replaced by the 2
    // of this cancel.
    EXPECT_EQ(2, FiltroModalResult());
    EXPECT_TRUE(filtroUnit().frmFiltro.isNull());
}

TEST_F(FilterDialog, ReopeningRightAfterACloseStartsAFreshDialog) {
    TFiltro f = filtro(true, {}, true, {});
    QPointer<TfrmFiltro> first;
    runDialog(f, [&](TfrmFiltro& d) {
        first = &d;
        click(d.sbtCancel);
    });
    // No event loop ran since: the first dialog still waits for its release.
    ASSERT_FALSE(first.isNull());
    // Some platforms still report the closed dialog as the active window.
    QApplication::setActiveWindow(first.data());
    ui.expectPickList("001", kTituloEvento);
    EXPECT_TRUE(runDialog(f, [&](TfrmFiltro& d) {
        // Nothing in the test flushes the pending deletion, so the opening itself has to bring
        // about the end of the first dialog.
        EXPECT_TRUE(first.isNull()) << "the closed dialog goes before a new one is built";
        // The late release of the first dialog must not clear the flag that now stands for the
        // second.
        EXPECT_TRUE(filtroUnit().boIdCriado);
        click(d.rbtLEvento);
        click(d.btnEvento);
        click(d.sbtConfirma);
    }));
    ui.verify();
    EXPECT_EQ("001", s(f.Evento.Lista));
}

namespace {
// Notes the application's cursor while the dialog is being built and while
// the user works in it.
class CursorWatch : public QObject {
  public:
    // Installed on the application, it sees the events of all objects. A dialog gets ChildAdded as
    // soon as its first child is attached, that is, during construction, so the cursor is read
    // there once and later children are ignored. Passing the event on leaves the dialog's
    // behaviour unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seenBuilding && watched->inherits("QDialog") && event->type() == QEvent::ChildAdded) {
            seenBuilding = true;
            building = current();
        }
        return QObject::eventFilter(watched, event);
    }
    static int current() {
        const QCursor* c = QApplication::overrideCursor();
        // -1 stands for no override cursor, because 0 is itself a shape, Qt::ArrowCursor.
        return c ? c->shape() : -1;
    }
    bool seenBuilding = false;
    int building = -1;
};
} // namespace

TEST_F(FilterDialog, HourglassWhileTheDialogIsBuilt) {
    CursorWatch watch;
    // Installed before the dialog is opened, since construction happens inside that call and could
    // not be watched from act.
    qApp->installEventFilter(&watch);
    TFiltro f = filtro(true, {}, true, {});
    int working = -1;
    runDialog(f, [&](TfrmFiltro& d) {
        working = CursorWatch::current();
        click(d.sbtCancel);
    });
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.seenBuilding);
    EXPECT_EQ(Qt::WaitCursor, watch.building);
    // An explicit arrow is expected rather than -1: while the user works, an override cursor is
    // still set. Only after the dialog ends must the stack of overrides be empty again.
    EXPECT_EQ(Qt::ArrowCursor, working);
    EXPECT_EQ(nullptr, QApplication::overrideCursor()) << "the default cursor is back";
}

// --- saved options -----------------------------------------------------------------

TEST_F(FilterDialog, SavedOptionsRoundTrip) {
    // A name of its own per run: the test may repeat within one program.
    static int run = 0;
    // Saved names stay in the settings folder for the whole run, so a fixed name would find the
    // entry of an earlier repetition.
    const QString name = QStringLiteral("Casamentos grandes %1").arg(++run);
    TFiltro f = filtro(true, {}, true, {});
    ui.expectPickList("001,002", kTituloEvento).expectPickList("007", kTituloServico);
    QStringList saved;
    runDialog(f, [&](TfrmFiltro& d) {
        click(d.rbtLEvento);
        click(d.btnEvento);
        click(d.rbtLServico);
        click(d.btnServico);
        click(d.rbtTServico); // the picked services stay in the list
        retype(d.edtConvDe, "100");
        retype(d.edtConvAte, "300");
        d.cbxOpcoes->setEditText(name);
        click(d.btfSaveOpc);
        // Copied out because the dialog must not be used once it has ended, while the entries are
        // checked afterwards.
        saved = d.Opcoes;
        EXPECT_EQ("001,002", s(d.optionValue("stEvento")));
        EXPECT_EQ("007", s(d.optionValue("stServico")));
        // Cancelling drops the filter but not the saved options, as loading them in the next
        // dialog shows.
        click(d.sbtCancel);
    });
    ui.verify();
    EXPECT_TRUE(saved.contains(QStringLiteral("stEvento=001,002")));
    EXPECT_TRUE(saved.contains(QStringLiteral("stServico=007")));

    // Another day, another filter: loading the saved name brings the choice back.
    TFiltro other = filtro(true, {}, false, "001", "5", "6");
    EXPECT_TRUE(runDialog(other, [&](TfrmFiltro& d) {
        EXPECT_TRUE(d.savedOptionNames().contains(name));
        d.cbxOpcoes->setEditText(name);
        click(d.btfLoadOpc);
        EXPECT_TRUE(d.rbtLEvento->isChecked());
        EXPECT_TRUE(d.btnEvento->isEnabled());
        EXPECT_TRUE(d.rbtTServico->isChecked());
        EXPECT_FALSE(d.btnServico->isEnabled());
        EXPECT_EQ("001,002", s(filtroUnit().stEvento));
        EXPECT_EQ("007", s(filtroUnit().stServico));
        EXPECT_EQ("100", s(d.edtConvDe->text()));
        EXPECT_EQ("300", s(d.edtConvAte->text()));
        EXPECT_EQ("001,002", s(d.optionValue("stEvento")));
        EXPECT_EQ("007", s(d.optionValue("stServico")));
        // Confirming shows that loaded values reach the filter just as typed and picked ones do,
        // including 007 kept under "all" for the services.
        click(d.sbtConfirma);
    }));
    EXPECT_FALSE(other.Evento.Todos);
    EXPECT_EQ("001,002", s(other.Evento.Lista));
    EXPECT_TRUE(other.Servico.Todos);
    EXPECT_EQ("007", s(other.Servico.Lista));
    EXPECT_FALSE(other.Quantidade.Todos);
    EXPECT_EQ("100", s(other.Quantidade.De));
    EXPECT_EQ("300", s(other.Quantidade.Ate));
}

TEST_F(FilterDialog, LoadingAnUnknownNameChangesNothing) {
    // The filter starts with a list, a code and a range, so a load that cleared the dialog before
    // finding the name would be noticed.
    TFiltro f = filtro(false, "002", true, {}, "1", "2");
    ui.expectError(TextMatch::containing("Nenhum filtro"));
    runDialog(f, [&](TfrmFiltro& d) {
        d.cbxOpcoes->setEditText(QStringLiteral("Nenhum filtro com este nome"));
        click(d.btfLoadOpc);
        EXPECT_TRUE(d.rbtLEvento->isChecked());
        EXPECT_EQ("002", s(filtroUnit().stEvento));
        EXPECT_EQ("1", s(d.edtConvDe->text()));
        click(d.sbtCancel);
    });
}
