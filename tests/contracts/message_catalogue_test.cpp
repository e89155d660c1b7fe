// The message tables of both forms: every text by its key, exactly.
#include "contracts/message_catalogue.h"

#include <gtest/gtest.h>

#include <QSet>

using eventos::client::TMessages;
using namespace eventos::contracts;

namespace {

// Takes the text before the first bar. A line without a bar is returned whole, as its own key.
QString keyOf(const QString& line) {
    return line.section(QLatin1Char('|'), 0, 0);
}

} // namespace

TEST(MessageCatalogue, TablesHoldTheirLinesInDesignOrder) {
    const QStringList& lanc = lancPadraoMessageLines();
    const QStringList& filtro = filtroMessageLines();
    // The sizes are asserted first because first(), last() and at(1) below need filled lists.
    ASSERT_EQ(58, lanc.size());
    ASSERT_EQ(9, filtro.size());
    EXPECT_EQ(QStringLiteral("TipoEven_inf"), keyOf(lanc.first()));
    EXPECT_EQ(QStringLiteral("TipoEven_N_Cad"), keyOf(lanc.at(1)));
    EXPECT_EQ(QStringLiteral("proporc_qtde"), keyOf(lanc.last()));
    EXPECT_EQ(QStringLiteral("N_CAD_EVE"), keyOf(filtro.first()));
    EXPECT_EQ(QStringLiteral("LServico"), keyOf(filtro.last()));
}

TEST(MessageCatalogue, KeysAreUniqueWithinEachTable) {
    // Loops over pointers, so neither table is copied. The set of keys starts empty for each
    // table, which lets the same key appear in both; only a repeat within one table fails.
    for (const QStringList* table : {&lancPadraoMessageLines(), &filtroMessageLines()}) {
        QSet<QString> keys;
        for (const QString& line : *table) {
            EXPECT_FALSE(keys.contains(keyOf(line))) << line.toStdString();
            keys.insert(keyOf(line));
        }
    }
}

// Key and text are UTF-8 literals and are converted with fromUtf8 before comparing, as the texts
// carry accents.
struct KeyText {
    const char* key;
    const char* text;
};

TEST(MessageCatalogue, EntryScreenTextsByKey) {
    const TMessages msg(lancPadraoMessageLines());
    // A sample of the 58 lines. Keys are looked up exactly as spelled, so MaoObra_IsEmpy and
    // SUCESS_CALC_VRUNIT must keep this form in the table, or the lookup no longer finds their
    // texts.
    const KeyText cases[] = {
        // Keys that share a prefix are distinct messages.
        {"TURNO", "Turno"},
        {"Turno_Inf", "Turno deve ser informado."},
        {"PRODUTO", "Produto"},
        {"PRODUTOMAO", "Mão de Obra"},
        {"QTITEM", "Quantidade do item deve ser maior que zero."},
        {"QTITEM_NEGA", "A soma da quantidade do orçamento (%s) com a quantidade informada (%s) "
                        "deve ser maior ou igual a zero. "},
        {"ValCons_Inv", "Valor inválido. A quantidade de horas deve estar no formato 'HH:MM'."},
        {"Param_Inv", "Operação Bloqueada. Parâmetros do Orçamento Padrão não pode ser utilizado "
                      "quando o sistema está parametrizado para usar o custo do produto."},
        {"FILI_N_CAD", "Filial não cadastrada."},
        {"FILIAL", "Filial deve ser informada."},
        {"PRODSEMPRECO", "Não há preço cadastrado para os seguintes produtos:"},
        {"s_atualiza", "Sim"},
        {"mant_qtde_atual", "Não"},
        {"MaoObra_IsEmpy", "Não há preço para a mão de obra do turno."},
        {"SUCESS_CALC_VRUNIT", "Cálculo do valor unitário realizado com sucesso."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.text), msg.Msg(QString::fromUtf8(c.key))) << c.key;
}

TEST(MessageCatalogue, QtItemNegaEndsWithABlankAndHoldsTwoPlaceholders) {
    const TMessages msg(lancPadraoMessageLines());
    const QString text = msg.Msg(QStringLiteral("QTITEM_NEGA"));
    // The blank at the end is easily lost when the table is edited or trimmed, so it gets a check
    // of its own.
    EXPECT_TRUE(text.endsWith(QLatin1Char(' ')));
    // The text takes the budget's quantity first and the entered quantity second. With one
    // placeholder fewer, a value would have no place in the message.
    EXPECT_EQ(2, text.count(QStringLiteral("%s")));
}

TEST(MessageCatalogue, FilterDialogTextsByKey) {
    const TMessages msg(filtroMessageLines());
    // These nine cases cover the whole filter table. The key QUANT_INI<QUANT_FIN shows that a key
    // may hold other signs, since only the bar ends it.
    const KeyText cases[] = {
        {"N_CAD_EVE", "Não há Tipo de Evento cadastrado."},
        {"N_CAD_SERV", "Não há Tipo de Serviço cadastrado."},
        {"EVENTO", "Tipo de Evento"},
        {"SERVICO", "Tipo de Serviço"},
        {"QUANT_INI_INFO", "Quantidade inicial deve ser informada."},
        {"QUANT_FIN_INFO", "Quantidade final deve ser informada."},
        {"QUANT_INI<QUANT_FIN", "Quantidade inicial deve ser menor que a quantidade final."},
        {"LEvento", "Tipo de evento deve ser informado."},
        {"LServico", "Tipo de serviço deve ser informado."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.text), msg.Msg(QString::fromUtf8(c.key))) << c.key;
}

TEST(MessageCatalogue, SearchTitlesCarryTheirEmptyListText) {
    const TMessages msg(lancPadraoMessageLines());
    // title and empty are both keys, and searchTitle joins their texts with a bar. PRODUTO gives
    // "Produto" and N_Prod_Nao_Cad gives "Não há produto cadastrado.", so the result is the title
    // and empty-list text in one string, the form that pesquisar() takes.
    struct {
        const char* title;
        const char* empty;
        const char* expected;
    } cases[] = {
        {"PRODUTO", "N_Prod_Nao_Cad", "Produto|Não há produto cadastrado."},
        {"SALAO", "Salao_Nao_Cad", "Salão|Não há salão cadastrado."},
        {"PRODUTOMAO", "MaoObra_Nao_Cad", "Mão de Obra|Não há mão de obra cadastrada."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.expected),
                  searchTitle(msg, QString::fromUtf8(c.title), QString::fromUtf8(c.empty)))
            << c.title;
}

TEST(MessageCatalogue, ChoiceCaptionsComeNoThenSim) {
    const TMessages msg(lancPadraoMessageLines());
    // The keys do not reveal which caption they hold: mant_qtde_atual is the "Não" and s_atualiza
    // the "Sim". Swapping the two texts would turn round the meaning of the buttons the user
    // reads.
    EXPECT_EQ(QStringLiteral("Não"), msg.Msg(QStringLiteral("mant_qtde_atual")));
    EXPECT_EQ(QStringLiteral("Sim"), msg.Msg(QStringLiteral("s_atualiza")));
}

TEST(MessageCatalogue, SearchButtonEmptyTexts) {
    // These texts are constants outside the message tables, so they are compared directly. The
    // first two repeat the wording of N_CAD_EVE and N_CAD_SERV in the filter table, and a change
    // of wording has to be made in both places.
    EXPECT_EQ(QStringLiteral("Não há Tipo de Evento cadastrado."), empty_error::tpEvento);
    EXPECT_EQ(QStringLiteral("Não há Tipo de Serviço cadastrado."), empty_error::tpServ);
    EXPECT_EQ(QStringLiteral("Não há Tipo de Recebimento cadastrado."),
              empty_error::tipoRecebimento);
    EXPECT_EQ(QStringLiteral("Não há preço base cadastrado."), empty_error::precoBase);
    EXPECT_EQ(QStringLiteral("Não há filial cadastrada."), empty_error::filial);
}
