/*
 * Follows the client's messages from the text table to the screen. TMessages turns KEY|text lines
 * into a lookup, ShowMsg and ShowMsgAlert pass the found texts to the installed UI, and MensErro
 * shows an error and then throws SilentAbort, which guard catches without showing anything more. A
 * ScriptedUi created on the stack installs itself as that UI; it must exist and know the expected
 * dialogs before the call, and afterwards it tells what was shown. The remaining tests cover the
 * fallback used when no UI is installed and the busy indicator.
 */
#include "platform/client/abort.h"
#include "platform/client/messages.h"
#include "platform/client/scripted_ui.h"
#include "platform/client/uiservices.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace eventos::client;

namespace {

// Lines in the form the forms' tables use, with the awkward cases side by side:
// keys that are prefixes of others, a bar and quotes inside a text, a text
// ending with a blank, a key with '<'.
const QStringList kLines = {
    QStringLiteral("Turno_Inf|Turno deve ser informado."),
    QStringLiteral("TURNO|Turno"),
    QStringLiteral("QTITEM_NEGA|A soma da quantidade do orçamento (%s) com a quantidade "
                   "informada (%s) deve ser maior ou igual a zero. "),
    QStringLiteral("QTITEM|Quantidade do item deve ser maior que zero."),
    QStringLiteral("PRODUTO|Produto"),
    QStringLiteral("PRODUTOMAO|Mão de Obra"),
    QStringLiteral("ValCons_Inv|Valor inválido. A quantidade de horas deve estar no formato "
                   "'HH:MM'."),
    QStringLiteral("TITULO_BARRA|Produto|Não há produto cadastrado."),
    QStringLiteral("QUANT_INI<QUANT_FIN|Quantidade inicial deve ser menor que a quantidade "
                   "final."),
    QStringLiteral("alt_qtde|Deseja definir a mesma quantidade de convidados para todos os "
                   "itens?"),
    QStringLiteral("mant_qtde_atual|Não"),
    QStringLiteral("s_atualiza|Sim"),
    QStringLiteral("CANC_ITEM|Deseja cancelar o item?"),
    QStringLiteral("VAZIO|"),
};

} // namespace

// The first bar separates key and text, so TITULO_BARRA keeps the second bar as part of its text.
// The line of QTITEM_NEGA stands before that of QTITEM, so a search by prefix would return the
// wrong text for QTITEM. Trailing blanks are kept, and VAZIO shows that an empty text is a valid
// entry, unlike a missing key.
TEST(Messages, MsgFindsTheTextOfTheWholeKey) {
    const TMessages msg(kLines);
    struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"TURNO", "Turno"},
        {"Turno_Inf", "Turno deve ser informado."},
        {"QTITEM", "Quantidade do item deve ser maior que zero."},
        {"QTITEM_NEGA", "A soma da quantidade do orçamento (%s) com a quantidade informada (%s) "
                        "deve ser maior ou igual a zero. "},
        {"PRODUTO", "Produto"},
        {"PRODUTOMAO", "Mão de Obra"},
        {"ValCons_Inv", "Valor inválido. A quantidade de horas deve estar no formato 'HH:MM'."},
        {"TITULO_BARRA", "Produto|Não há produto cadastrado."},
        {"QUANT_INI<QUANT_FIN", "Quantidade inicial deve ser menor que a quantidade final."},
        {"VAZIO", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.text), msg.Msg(QString::fromUtf8(c.key))) << c.key;
}

// "Turno" lies between the existing TURNO and Turno_Inf and must match neither. The others are cut
// short, carry a leading blank or are empty.
TEST(Messages, KeysAreComparedInFullAndWithCase) {
    const TMessages msg(kLines);
    for (const char* key : {"Turno", "turno", "TURN", "QTITE", "QTITEM_", "PRODUT", "PRODUTOM",
                            "QUANT_INI", " TURNO", ""}) {
        // contains() and Msg() have to agree: what the first denies, the second refuses with an
        // exception.
        EXPECT_FALSE(msg.contains(QString::fromUtf8(key))) << '"' << key << '"';
        EXPECT_THROW(msg.Msg(QString::fromUtf8(key)), ProgrammingError) << '"' << key << '"';
    }
    // Shows that the table was loaded, so the refusals above do not come from an empty one.
    EXPECT_TRUE(msg.contains(QStringLiteral("Turno_Inf")));
}

// The key has to be in the text because guard shows this text to the user, as the NAO_EXISTE case
// further down does.
TEST(Messages, MissingKeyIsAProgrammingErrorThatNamesTheKey) {
    const TMessages msg(kLines);
    try {
        msg.Msg(QStringLiteral("SEM_CHAVE"));
        FAIL() << "no error for a missing key";
    } catch (const ProgrammingError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("SEM_CHAVE"))) << e.what();
    }
}

TEST(Messages, MalformedTablesAreRefused) {
    // Errors in a table surface when it is built, not when a key is first used: here a line
    // without a bar, then an empty key, then the same key twice, where neither text is preferred.
    EXPECT_THROW(TMessages({QStringLiteral("SEM BARRA")}), ProgrammingError);
    EXPECT_THROW(TMessages({QStringLiteral("|texto sem chave")}), ProgrammingError);
    EXPECT_THROW(TMessages({QStringLiteral("A|um"), QStringLiteral("A|dois")}), ProgrammingError);
    // Blank lines (a trailing line break) are not entries.
    const TMessages msg({QStringLiteral("A|um"), QString(), QStringLiteral("  ")});
    EXPECT_EQ(QStringLiteral("um"), msg.Msg(QStringLiteral("A")));
}

TEST(Messages, ShowMsgAsksTheQuestionAndReturnsTheAnswer) {
    const TMessages msg(kLines);
    // The answer is handed back unchanged. mrNone and mrCancel stay distinct from mrNo, so a
    // caller has to test for mrYes to go ahead.
    for (int answer : {mrYes, mrNo, mrNone, mrCancel}) {
        // A new ScriptedUi for each answer keeps the record at exactly one dialog per pass.
        ScriptedUi ui;
        ui.expectQuestion("Deseja cancelar o item?", answer);
        EXPECT_EQ(answer, msg.ShowMsg(QStringLiteral("CANC_ITEM"), DialogType::Confirmation,
                                      {Button::Yes, Button::No}, 0));
        ui.verify();
        ASSERT_EQ(1, ui.shown().size());
        EXPECT_EQ(QList<Button>({Button::Yes, Button::No}), ui.shown()[0].buttons);
        EXPECT_EQ(DialogType::Confirmation, ui.shown()[0].type);
    }
}

// The result depends on the position of a caption, not on its text: the first returns 10 and the
// second 11. Changing the order of the caption keys in a call therefore changes what its results
// mean.
TEST(Messages, ShowMsgAlertCaptionsButtonsInOrderAndSecondReturnsEleven) {
    const TMessages msg(kLines);
    struct {
        int userChoice;
        int expected;
    } cases[] = {{10, 10}, {11, 11}, {mrNone, mrNone}};
    for (const auto& c : cases) {
        ScriptedUi ui;
        ui.expectChoice(c.userChoice,
                        "Deseja definir a mesma quantidade de convidados para todos os itens?");
        EXPECT_EQ(
            c.expected,
            msg.ShowMsgAlert(QStringLiteral("alt_qtde"), DialogType::Information,
                             {QStringLiteral("mant_qtde_atual"), QStringLiteral("s_atualiza")}, 0));
        ui.verify();
        ASSERT_EQ(1, ui.shown().size());
        // The captions are passed as keys and looked up like the message itself: mant_qtde_atual
        // becomes Não and s_atualiza becomes Sim.
        EXPECT_EQ(QStringList({QStringLiteral("Não"), QStringLiteral("Sim")}),
                  ui.shown()[0].captions);
    }
    EXPECT_EQ(11, mrFirstCaption + 1);
}

// "sim" is close to the caption text of s_atualiza but is not a key. All keys must be resolved
// before the dialog opens, or the user would see a question whose result is then lost to the
// exception.
TEST(Messages, ShowMsgAlertWithAMissingCaptionKeyShowsNothing) {
    const TMessages msg(kLines);
    ScriptedUi ui;
    EXPECT_THROW(msg.ShowMsgAlert(QStringLiteral("alt_qtde"), DialogType::Information,
                                  {QStringLiteral("mant_qtde_atual"), QStringLiteral("sim")}, 0),
                 ProgrammingError);
    EXPECT_TRUE(ui.shown().isEmpty());
}

TEST(Messages, MensErroShowsTheTextAndEndsTheOperation) {
    ScriptedUi ui;
    ui.expectError("Turno deve ser informado.");
    // Stays false when MensErro leaves by exception; code after such a call is not run.
    bool reachedAfter = false;
    EXPECT_THROW(
        {
            MensErro(TMessages(kLines).Msg(QStringLiteral("Turno_Inf")), true);
            reachedAfter = true;
        },
        SilentAbort);
    EXPECT_FALSE(reachedAfter);
    ui.verify();
}

// MensErro is called without its second argument here and still ends the operation. The single
// entry in errors() proves that guard did not report the abort again.
TEST(Guard, SwallowsTheSilentAbortWithoutASecondMessage) {
    ScriptedUi ui;
    ui.expectError("Produto já cadastrado.");
    bool after = false;
    EXPECT_FALSE(guard([&] {
        MensErro(QStringLiteral("Produto já cadastrado."));
        after = true;
    }));
    EXPECT_FALSE(after);
    ui.verify();
    EXPECT_EQ(QStringList{QStringLiteral("Produto já cadastrado.")}, ui.errors());
}

// guard shows what() for standard exceptions, ProgrammingError included. A thrown value of another
// type, such as 42, has no text and an empty what() has nothing to show, so both get the general
// sentence.
TEST(Guard, ShowsAnyOtherExceptionAsAnError) {
    struct {
        const char* name;
        std::function<void()> work;
        const char* shown;
    } cases[] = {
        {"runtime_error", [] { throw std::runtime_error("Conexão perdida com o banco."); },
         "Conexão perdida com o banco."},
        {"programming error", [] { TMessages(kLines).Msg(QStringLiteral("NAO_EXISTE")); },
         "Mensagem não cadastrada na tabela: NAO_EXISTE"},
        {"unknown", [] { throw 42; }, "Ocorreu um erro inesperado."},
        {"empty what", [] { throw std::runtime_error(""); }, "Ocorreu um erro inesperado."},
    };
    for (const auto& c : cases) {
        ScriptedUi ui;
        ui.expectError(c.shown);
        EXPECT_FALSE(guard(c.work)) << c.name;
        ui.verify();
    }
}

TEST(Guard, ReturnsTrueWhenTheWorkEndsNormally) {
    ScriptedUi ui;
    int runs = 0;
    EXPECT_TRUE(guard([&] { ++runs; }));
    EXPECT_EQ(1, runs);
    EXPECT_TRUE(ui.shown().isEmpty());
}

// With no UI installed, ui() still returns an object that can be called. It writes to stderr and
// answers as if the user had chosen nothing, so no question counts as confirmed.
TEST(UiServices, FallbackWithoutInstalledServicesNeverCrashes) {
    setUi(nullptr);
    EXPECT_EQ(nullptr, installedUi());
    // Capturing has to begin before the first call, since the fallback's output is checked as one
    // text at the end.
    testing::internal::CaptureStderr();
    ui().showError(QStringLiteral("Falha sem janela"));
    EXPECT_EQ(mrNone, ui().question(QStringLiteral("Continuar?"), DialogType::Confirmation,
                                    {Button::Yes, Button::No}));
    EXPECT_EQ(mrNone, ui().choice(QStringLiteral("Qual?"), DialogType::Information,
                                  {QStringLiteral("Não"), QStringLiteral("Sim")}));
    EXPECT_FALSE(ui().pesquisar(nullptr, QStringLiteral("Produto"), false, true));
    EXPECT_EQ(QString(), ui().pesquisaLista(nullptr, QStringLiteral("Evento"), {}, {}));
    // Unlike the dialogs above, loadBPL has no neutral answer to give back, so it ends the
    // operation.
    EXPECT_THROW(ui().loadBPL(QStringLiteral("ORE03302"), {}), SilentAbort);
    EXPECT_FALSE(guard([] { MensErro(QStringLiteral("Erro no console")); }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("Falha sem janela")) << err;
    EXPECT_NE(std::string::npos, err.find("ORE03302")) << err;
    EXPECT_NE(std::string::npos, err.find("Erro no console")) << err;
}

// Scripted UIs nest like scopes: the destructor puts back the one that was installed before. They
// must therefore be destroyed in reverse order of creation, which stack objects guarantee.
TEST(UiServices, ScriptedUiInstallsItselfAndRestoresThePrevious) {
    setUi(nullptr);
    {
        ScriptedUi outer;
        EXPECT_EQ(&outer, installedUi());
        {
            ScriptedUi inner;
            EXPECT_EQ(&inner, installedUi());
        }
        EXPECT_EQ(&outer, installedUi());
    }
    EXPECT_EQ(nullptr, installedUi());
}

TEST(Busy, ScopeTurnsTheIndicatorOffAlsoWhenTheWorkFails) {
    ScriptedUi ui;
    ui.expectError("falhou");
    EXPECT_FALSE(guard([] {
        // The destructor of BusyScope runs while the exception leaves the lambda, before guard
        // handles it. That order is what the last check of this test relies on.
        BusyScope busy(6);
        throw std::runtime_error("falhou");
    }));
    EXPECT_EQ(1, ui.busyOnCount());
    EXPECT_EQ(1, ui.busyOffCount());
    EXPECT_EQ(0, ui.busyDepth());
    EXPECT_EQ(QList<int>{6}, ui.busyKinds());
    // The error was shown while the indicator was already off again.
    ASSERT_EQ(QStringList{QStringLiteral("falhou")}, ui.errors());
    // The busy state is recorded with each dialog at the moment it is shown, so it can still be
    // examined after the indicator changed.
    EXPECT_FALSE(ui.shown()[0].busy);
}
