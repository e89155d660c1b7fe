// The header page of a live screen: codes padded and looked up as they are
// left, the guests key filter and question, the order of the header's post,
// a new budget's number and the values every post writes.
#include "tests/screen/loading_screen_support.h"

#include "platform/client/abort.h"
#include "platform/client/messages.h"
#include "platform/dataset/packet.h"
#include "tests/support/keys.h"

using namespace eventos::testing;
using eventos::client::mrFirstCaption;
using eventos::client::mrNo;
using eventos::client::mrNone;
using eventos::client::mrYes;
using eventos::dataset::State;
using eventos::screen::unit;
using eventos::widgets::TDBEdit;

namespace {

const char* const kQtConv = "A mudança na quantidade de convidados poderá afetar o valor unitário "
                            "dos itens já cadastrados. Deseja continuar?";
const char* const kAltQtde = "Deseja definir a mesma quantidade de convidados para todos os itens?";

class HeaderTest : public LiveScreenTest {
  protected:
    // The user goes into an edit (as by Tab), replaces its text and stays.
    void typeInto(QLineEdit* edit, const QString& typed) {
        moveFocusTo(edit);
        edit->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, typed);
    }
    // The header's post as the confirmation runs it; false when it stopped.
    bool postHeader() {
        return eventos::client::guard([this] { list().post(); });
    }
    void goTo(const char* numero) {
        ASSERT_TRUE(list().locate(QStringLiteral("NRORCAEVENTO"), {QString::fromLatin1(numero)}))
            << numero;
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    eventos::screen::HeaderPart& h() { return frm->header(); }
    // A new header, typed in full from the list page.
    void typeNewHeader(const char* guests = "100") {
        frm->sbtIncluir->trigger();
        ASSERT_EQ(State::Insert, list().state());
        typeInto(h().dbeTpEvento, QStringLiteral("1"));
        typeInto(h().dbeTpServ, QStringLiteral("1"));
        typeInto(h().dbeQtConv, QString::fromLatin1(guests));
        typeInto(h().dbeTipo, QStringLiteral("1"));
        typeInto(h().medDuracao, QStringLiteral("0130"));
        typeInto(h().dbeTitulo, QStringLiteral("Bodas"));
    }
};

class OpenHeaderTest : public HeaderTest {
  protected:
    void SetUp() override {
        HeaderTest::SetUp();
        if (HasFatalFailure())
            return;
        openBranch(QStringLiteral("1"));
        ASSERT_EQ(State::Browse, list().state());
        showPage(frm->tshFormulario);
    }
};

} // namespace

TEST_F(OpenHeaderTest, ATypedCodeIsPaddedLookedUpAndShownAsStored) {
    server_->exec(QStringLiteral("INSERT INTO TIPOEVENTO VALUES ('007', 'Debutante')"));
    server_->exec(QStringLiteral("INSERT INTO TIPOSERVEVEN VALUES ('003', 'Churrasco')"));
    server_->exec(QStringLiteral("INSERT INTO TIPORECEORCEVE VALUES ('02', 'Parcelado')"));
    struct {
        TDBEdit* edit;
        QLineEdit* name;
        const char* typed;
        const char* field;
        const char* stored;
        const char* shown;
    } cases[] = {
        {h().dbeTpEvento, h().edtTpEvento, "7", "CDTIPOEVENTO", "007", "Debutante"},
        {h().dbeTpServ, h().edtTpServ, "3", "CDTPSERVEVEN", "003", "Churrasco"},
        {h().dbeTipo, h().edtTipo, "2", "CDTPRECEOREV", "02", "Parcelado"},
        {h().dbeTpEvento, h().edtTpEvento, "A1", "CDTIPOEVENTO", "0A1", "Formatura"},
    };
    for (const auto& c : cases) {
        typeInto(c.edit, QString::fromLatin1(c.typed));
        // Typing in a code clears its name until it is looked up.
        EXPECT_TRUE(c.name->text().isEmpty()) << c.typed;
        moveFocusTo(h().dbeTitulo);
        EXPECT_EQ(State::Edit, list().state()) << c.typed;
        EXPECT_EQ(QString::fromLatin1(c.stored), current(c.field)) << c.typed;
        EXPECT_EQ(QString::fromLatin1(c.stored), c.edit->text()) << c.typed;
        EXPECT_EQ(QString::fromUtf8(c.shown), c.name->text()) << c.typed;
    }
    // The receipt type's name is the header's too.
    EXPECT_EQ(QStringLiteral("Parcelado"), current("NMTPRECEOREV"));
}

// Each failure stays in its field on its page with what was typed.
TEST_F(OpenHeaderTest, AnUnknownCodeOrNoGuestsKeepTheUserInTheField) {
    struct {
        std::function<QWidget*(eventos::screen::TfrmLancPadrao&)> page;
        std::function<QLineEdit*(eventos::screen::TfrmLancPadrao&)> edit;
        const char* typed;
        const char* error;
        const char* kept;
    } cases[] = {
        {[](auto& f) { return f.tshFormulario; }, [](auto& f) { return f.header().dbeTpEvento; },
         "9", "Tipo de Evento não cadastrado.", "009"},
        {[](auto& f) { return f.tshFormulario; }, [](auto& f) { return f.header().dbeTpServ; }, "9",
         "Tipo de Serviço não cadastrado.", "009"},
        {[](auto& f) { return f.tshFormulario; }, [](auto& f) { return f.header().dbeTipo; }, "9",
         "Tipo de Recebimento não cadastrado.", "09"},
        {[](auto& f) { return f.tshFormulario; }, [](auto& f) { return f.header().dbeQtConv; }, "0",
         "Número de convidados deve ser maior que zero.", "0"},
        {[](auto& f) { return f.items().tshItens; },
         [](auto& f) { return f.header().dbePrecoBase; }, "9", "Preço Base não cadastrado.", "09"},
        {[](auto& f) { return f.labour().tshMaoObra; },
         [](auto& f) { return f.header().dbePreBase; }, "9", "Preço Base não cadastrado.", "09"},
    };
    for (const auto& c : cases) {
        showPage(c.page(*frm));
        QLineEdit* edit = c.edit(*frm);
        typeInto(edit, QString::fromLatin1(c.typed));
        ui().expectError(c.error);
        moveFocusTo(frm->pgcPadrao);
        ui().verify();
        EXPECT_EQ(edit, focused()) << c.error;
        EXPECT_EQ(c.page(*frm), frm->activePage()) << c.error;
        EXPECT_EQ(QString::fromLatin1(c.kept), edit->text()) << c.error;
        EXPECT_EQ(State::Edit, list().state()) << c.error;
        list().cancel();
        ui_ = std::make_unique<ScriptedUi>();
    }
}

TEST_F(OpenHeaderTest, LeavingAnEmptyFieldReportsNothing) {
    for (QLineEdit* edit :
         {static_cast<QLineEdit*>(h().dbeTpEvento), static_cast<QLineEdit*>(h().dbeTpServ),
          static_cast<QLineEdit*>(h().dbeQtConv), static_cast<QLineEdit*>(h().dbeTipo)}) {
        typeInto(edit, QString());
        moveFocusTo(h().dbeTitulo);
        EXPECT_EQ(h().dbeTitulo, focused()) << edit->objectName().toStdString();
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    }
    EXPECT_EQ(State::Edit, list().state());
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
}

TEST_F(OpenHeaderTest, TheGuestsTakeDigitsOnly) {
    typeInto(h().dbeQtConv, QStringLiteral("1e2E+3-4,5.6a7 8"));
    EXPECT_EQ(QStringLiteral("12345678"), h().dbeQtConv->text());
    // Editing keys still work.
    QTest::keyClick(h().dbeQtConv, Qt::Key_Backspace);
    EXPECT_EQ(QStringLiteral("1234567"), h().dbeQtConv->text());
}

// An existing budget whose guests changed asks before the post; No keeps the
// header in edit with what was typed.
TEST_F(OpenHeaderTest, ChangedGuestsOfAStoredBudgetAskAndRecordTheAnswers) {
    struct {
        const char* name;
        int question;
        int choice; // -1: no choice shown
        bool posted;
        bool consent;
        const char* altQtde;
    } cases[] = {
        {"Sim", mrYes, mrFirstCaption + 1, true, true, "S"},
        {"Não", mrYes, mrFirstCaption, true, true, "N"},
        {"box closed", mrYes, mrNone, true, true, "N"},
        {"No", mrNo, -1, false, false, "N"},
    };
    for (const auto& c : cases) {
        goTo("0000000001");
        unit().boAlteraPreco = !c.consent;
        unit().stAltQtde = QStringLiteral("?");
        typeInto(h().dbeQtConv, QStringLiteral("120"));
        moveFocusTo(h().dbeTitulo);
        ui().expectQuestion(kQtConv, c.question);
        if (c.choice >= 0)
            ui().expectChoice(c.choice, kAltQtde);
        EXPECT_EQ(c.posted, postHeader()) << c.name;
        ui().verify();
        EXPECT_EQ(c.consent, unit().boAlteraPreco) << c.name;
        if (c.posted) {
            EXPECT_EQ(QString::fromLatin1(c.altQtde), unit().stAltQtde) << c.name;
            EXPECT_EQ(State::Browse, list().state()) << c.name;
            const auto& shown = ui().shown();
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_EQ((QStringList{QStringLiteral("Não"), QStringLiteral("Sim")}),
                      shown.last().captions)
                << c.name;
        } else {
            EXPECT_EQ(State::Edit, list().state()) << c.name;
            EXPECT_EQ(QStringLiteral("120"), h().dbeQtConv->text()) << c.name;
            EXPECT_EQ(h().dbeQtConv, focused()) << c.name;
            EXPECT_EQ(frm->tshFormulario, frm->activePage()) << c.name;
            list().cancel();
        }
        list().cancelUpdates();
        ui_ = std::make_unique<ScriptedUi>();
    }
}

TEST_F(OpenHeaderTest, GuestsChangedAndBackOrAnotherFieldChangedAskNothing) {
    goTo("0000000001");
    typeInto(h().dbeQtConv, QStringLiteral("120"));
    moveFocusTo(h().dbeTitulo);
    typeInto(h().dbeQtConv, QStringLiteral("150"));
    typeInto(h().dbeTitulo, QStringLiteral("Outro titulo"));
    EXPECT_TRUE(postHeader());
    EXPECT_FALSE(unit().boAlteraPreco);
    EXPECT_EQ(QStringLiteral("Outro titulo"), current("DSTITUORCEVE"));
}

// Posted but not confirmed (the confirmation failed), the header still holds
// the guests the server has: a second post compares against those.
TEST_F(OpenHeaderTest, APostedButUnconfirmedChangeIsComparedWithTheStoredGuests) {
    goTo("0000000001");
    typeInto(h().dbeQtConv, QStringLiteral("120"));
    ui().expectQuestion(kQtConv, mrYes).expectChoice(mrFirstCaption);
    ASSERT_TRUE(postHeader());
    ui().verify();
    // Edited again: 130 differs from the stored 150, asked again; back at
    // 150 it is the stored value and nothing is asked.
    typeInto(h().dbeQtConv, QStringLiteral("130"));
    ui().expectQuestion(kQtConv, mrYes).expectChoice(mrFirstCaption + 1);
    ASSERT_TRUE(postHeader());
    ui().verify();
    EXPECT_EQ(QStringLiteral("S"), unit().stAltQtde);
    typeInto(h().dbeQtConv, QStringLiteral("150"));
    EXPECT_TRUE(postHeader());
}

TEST_F(OpenHeaderTest, ConsentToRepriceDoesNotFollowTheUserToAnotherBudget) {
    goTo("0000000001");
    typeInto(h().dbeQtConv, QStringLiteral("120"));
    ui().expectQuestion(kQtConv, mrYes).expectChoice(mrFirstCaption + 1);
    ASSERT_TRUE(postHeader());
    ui().verify();
    // Shown again (a confirmation that failed): the consent holds.
    goTo("0000000001");
    frm->cdsOrcaFestaAfterScroll();
    EXPECT_TRUE(unit().boAlteraPreco);
    // Another budget, or the change given up, withdraws it.
    goTo("0000000002");
    EXPECT_FALSE(unit().boAlteraPreco);
    EXPECT_EQ(QStringLiteral("N"), unit().stAltQtde);

    goTo("0000000001");
    typeInto(h().dbeQtConv, QStringLiteral("130"));
    ui().expectQuestion(kQtConv, mrYes).expectChoice(mrFirstCaption + 1);
    ASSERT_TRUE(postHeader());
    list().cancelUpdates();
    frm->cdsOrcaFestaAfterCancel();
    EXPECT_EQ(QStringLiteral("150"), current("QTCONVORCEVE"));
    EXPECT_FALSE(unit().boAlteraPreco);
}

TEST_F(OpenHeaderTest, AStoredGuestCountWithDecimalsPosts) {
    server_->exec(QStringLiteral("UPDATE ORCAEVENTO SET QTCONVORCEVE = 150.5 WHERE "
                                 "NRORCAEVENTO = '0000000007'"));
    frm->sbtVerificarClick();
    goTo("0000000007");
    showPage(frm->tshFormulario);
    typeInto(h().dbeTitulo, QStringLiteral("Formatura de inverno"));
    EXPECT_TRUE(postHeader());
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
    EXPECT_DOUBLE_EQ(150.5, list().fieldByName(QStringLiteral("QTCONVORCEVE")).asFloat());
}

// The title holds 100 characters as the database counts them: typed with an
// emoji last, it is confirmed whole; the key after it is refused.
TEST_F(OpenHeaderTest, ATitleOfAHundredCharactersWithAnEmojiIsStoredWhole) {
    const QString title = QString(99, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80");
    goTo("0000000007");
    showPage(frm->tshFormulario);
    moveFocusTo(h().dbeTitulo);
    h().dbeTitulo->selectAll();
    typeCharacters(title + "b");
    EXPECT_EQ(title, h().dbeTitulo->text());
    frm->sbtConfirmar->trigger();
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
    const QList<QVariantList> stored =
        storedRows(QStringLiteral("SELECT DSTITUORCEVE FROM ORCAEVENTO WHERE CDFILIAL = '0001' "
                                  "AND NRORCAEVENTO = '0000000007'"));
    ASSERT_EQ(1, stored.size());
    EXPECT_EQ(title, stored[0].value(0).toString());
    EXPECT_EQ(100, eventos::dataset::textLength(stored[0].value(0).toString()));
}

// The post reports the first thing missing, one at a time, each on its page
// with the focus in its field; a new budget is numbered only once all pass.
TEST_F(OpenHeaderTest, APostReportsWhatIsMissingInOrderAndNumbersANewBudgetLast) {
    frm->sbtIncluir->trigger();
    ASSERT_EQ(State::Insert, list().state());
    EXPECT_EQ(h().dbeTpEvento, focused());
    struct {
        std::function<void()> before; // what the user does first
        const char* error;
        std::function<QWidget*()> page;
        std::function<QWidget*()> field;
    } steps[] = {
        {[] {}, "Tipo de Evento deve ser informado.", [&] { return frm->tshFormulario; },
         [&] { return h().dbeTpEvento; }},
        {[&] { typeInto(h().dbeTpEvento, "1"); }, "Tipo de Serviço deve ser informado.",
         [&] { return frm->tshFormulario; }, [&] { return h().dbeTpServ; }},
        {[&] { typeInto(h().dbeTpServ, "1"); }, "Número de convidados deve ser informado.",
         [&] { return frm->tshFormulario; }, [&] { return h().dbeQtConv; }},
        {[&] { typeInto(h().dbeQtConv, "100"); }, "Tipo de Recebimento não informado.",
         [&] { return frm->tshFormulario; }, [&] { return h().dbeTipo; }},
        {[&] {
             typeInto(h().dbeTipo, "1");
             list().fieldByName(QStringLiteral("CDPRECOBASE")).clear();
         },
         "Preço Base deve ser informado.", [&] { return frm->items().tshItens; },
         [&] { return h().dbePrecoBase; }},
        {[&] {
             list().fieldByName(QStringLiteral("CDPRECOBASE")).setAsString(QStringLiteral("01"));
             list().fieldByName(QStringLiteral("CDPREBAMOBRA")).clear();
         },
         "Preço Base deve ser informado.", [&] { return frm->labour().tshMaoObra; },
         [&] { return h().dbePreBase; }},
        {[&] {
             list().fieldByName(QStringLiteral("CDPREBAMOBRA")).setAsString(QStringLiteral("02"));
             // Tabbed through the duration, which leaves its cursor at the end.
             showPage(frm->tshFormulario);
             moveFocusTo(h().medDuracao);
             h().medDuracao->end(false);
             moveFocusTo(h().dbeTitulo);
         },
         "Duração deve ser informada.", [&] { return frm->tshFormulario; },
         [&] { return h().medDuracao; }},
    };
    for (const auto& s : steps) {
        s.before();
        ui().expectError(s.error);
        EXPECT_FALSE(postHeader()) << s.error;
        ui().verify();
        EXPECT_EQ(State::Insert, list().state()) << s.error;
        EXPECT_EQ(s.page(), frm->activePage()) << s.error;
        EXPECT_EQ(s.field(), focused()) << s.error;
        EXPECT_TRUE(current("NRORCAEVENTO").isEmpty()) << s.error;
    }
    // The user types straight on where the failure left the focus.
    QTest::keyClicks(focused(), QStringLiteral("0130"));
    EXPECT_EQ(QStringLiteral("0130"), h().medDuracao->Text());
    ASSERT_TRUE(postHeader());
    // Branch 0001 holds numbers up to 10: none was taken by a refused post.
    EXPECT_EQ(QStringLiteral("0000000011"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("0000000011"), current("CDALTEORCEVE"));
    EXPECT_EQ(QStringLiteral("O"), current("IDTPORCAEVEN"));
    EXPECT_EQ(QStringLiteral("S"), current("IDORCAPADRAO"));
    EXPECT_EQ(QStringLiteral("001"), current("CDTIPOEVENTO"));
    EXPECT_DOUBLE_EQ(1.5, list().fieldByName(QStringLiteral("QTHREVENTO")).asFloat());
    EXPECT_EQ(QStringLiteral("0000000011 - "), current("NRORCADSTITU"));
}

TEST_F(OpenHeaderTest, AnInvalidCodeIsReportedByThePostBeforeAnythingIsWritten) {
    typeNewHeader();
    // Typed over while the check cannot run (the lookup reads the field).
    list().fieldByName(QStringLiteral("CDTPSERVEVEN")).setAsString(QStringLiteral("9"));
    ui().expectError("Tipo de Serviço não cadastrado.");
    EXPECT_FALSE(postHeader());
    ui().verify();
    EXPECT_EQ(h().dbeTpServ, focused());
    EXPECT_EQ(QStringLiteral("009"), h().dbeTpServ->text());
    EXPECT_TRUE(current("NRORCAEVENTO").isEmpty());
    EXPECT_TRUE(current("IDTPORCAEVEN").isEmpty());
}

TEST_F(OpenHeaderTest, ANewBudgetIsNeverAskedAboutItsGuests) {
    typeNewHeader("80");
    ASSERT_TRUE(postHeader());
    ASSERT_EQ(QStringLiteral("0000000011"), current("NRORCAEVENTO"));
    // Posted but not yet on the server: still a new budget.
    typeInto(h().dbeQtConv, QStringLiteral("90"));
    EXPECT_EQ(State::Edit, list().state());
    EXPECT_TRUE(postHeader());
    EXPECT_FALSE(unit().boAlteraPreco);
    // Its number is kept: the post of an edit takes none.
    EXPECT_EQ(QStringLiteral("0000000011"), current("NRORCAEVENTO"));
}

TEST_F(HeaderTest, UnitPricesFromTheCostNeedNoProductPriceBase) {
    struct {
        const char* branch;
        bool posts;
    } cases[] = {{"2", true}, {"1", false}};
    for (const auto& c : cases) {
        openBranch(QString::fromLatin1(c.branch));
        typeNewHeader();
        list().fieldByName(QStringLiteral("CDPRECOBASE")).clear();
        if (!c.posts)
            ui().expectError("Preço Base deve ser informado.");
        EXPECT_EQ(c.posts, postHeader()) << c.branch;
        ui().verify();
        if (!c.posts) {
            EXPECT_EQ(frm->items().tshItens, frm->activePage());
            EXPECT_EQ(h().dbePrecoBase, focused());
        }
        // Nothing of the budget is left for the next branch.
        for (DataSet* s : frm->sets().all())
            if (s->active() && s->isEditing())
                s->cancel();
        for (DataSet* s : frm->sets().all())
            if (s->active() && s->changeCount() > 0)
                s->cancelUpdates();
        ui_ = std::make_unique<ScriptedUi>();
    }
}

// With the list of a branch empty, the first budget's fields keep what is
// typed while others are written.
TEST_F(HeaderTest, TheFirstBudgetOfAnEmptyListKeepsWhatIsTyped) {
    openBranch(QStringLiteral("ab"));
    ASSERT_EQ(QStringLiteral("00AB"), unit().stFilial);
    ASSERT_TRUE(list().isEmpty());
    typeNewHeader();
    EXPECT_EQ(QStringLiteral("001"), h().dbeTpEvento->text());
    EXPECT_EQ(QStringLiteral("001"), h().dbeTpServ->text());
    EXPECT_EQ(QStringLiteral("100"), h().dbeQtConv->text());
    EXPECT_EQ(QStringLiteral("01"), h().dbeTipo->text());
    EXPECT_EQ(QStringLiteral("Casamento"), h().edtTpEvento->text());
    EXPECT_EQ(QStringLiteral("001"), current("CDTIPOEVENTO"));
    EXPECT_DOUBLE_EQ(100, list().fieldByName(QStringLiteral("QTCONVORCEVE")).asFloat());
}
