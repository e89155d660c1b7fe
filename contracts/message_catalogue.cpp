/*
 * Holds the Portuguese texts of the entry screen and the filter dialog as two static lists of
 * "KEY|TEXT" lines, one list per form. The filter dialog hands its list to its message table with
 * setLines when it is constructed, and from then on fetches single texts by key through Msg. A key
 * is therefore a contract between these lines and the string literals in the form code, and the
 * compiler does not notice when the two drift apart. searchTitle works one step later: it takes a
 * table that is already filled and joins two of its texts.
 */
#include "contracts/message_catalogue.h"

namespace eventos::contracts {

// Adjacent string literals are joined by the compiler, so a text broken over several source lines
// is still one entry, and the blank before the closing quote of the first piece is what separates
// the words. QTITEM_NEGA carries two %s places, the budget's quantity first and the entered
// quantity second; whoever fills them must keep that order, as both are plain text and a swap
// would go unnoticed.
const QStringList& lancPadraoMessageLines() {
    // QTITEM_NEGA really ends with a blank, and ValCons_Inv quotes HH:MM:
    // both are shown to users as stored.
    static const QStringList lines{
        QStringLiteral("TipoEven_inf|Tipo de Evento deve ser informado."),
        QStringLiteral("TipoEven_N_Cad|Tipo de Evento não cadastrado."),
        QStringLiteral("TIPORECE_N_INFO|Tipo de Recebimento não informado."),
        QStringLiteral("TIPORECE_N_CAD|Tipo de Recebimento não cadastrado."),
        QStringLiteral("NRCONV_NEGA|Número de convidados deve ser maior que zero."),
        QStringLiteral("NrConv_Inf|Número de convidados deve ser informado."),
        QStringLiteral("TipoServ_inf|Tipo de Serviço deve ser informado."),
        QStringLiteral("TipoServ_N_Cad|Tipo de Serviço não cadastrado."),
        QStringLiteral("Pre_Inf|Preço Base deve ser informado."),
        QStringLiteral("Prc_Nao_Cad|Preço Base não cadastrado."),
        QStringLiteral("M_OBRA_ZERO|Existe mão de obra fora da data de validade ou sem valor "
                       "cadastrado na tabela de preço base informada."),
        QStringLiteral("PRECO_ZERO|Existem produtos fora da data de validade ou sem valor "
                       "cadastrado na tabela de preço base informada."),
        QStringLiteral("PRODSEMPRECO|Não há preço cadastrado para os seguintes produtos:"),
        QStringLiteral("PRODUTO|Produto"),
        QStringLiteral("GRUPO|Grupo"),
        QStringLiteral("CANC_ITEM|Deseja cancelar o item?"),
        QStringLiteral("CANC_MOBRA|Deseja cancelar a mão de obra?"),
        QStringLiteral("SUBGR_N_INF|Grupo deve ser informado."),
        QStringLiteral("SUBGR_N_CAD|Grupo não cadastrado."),
        QStringLiteral("Prod_Inf|Produto deve ser informado."),
        QStringLiteral("Prod_Nao_Cad|Produto não cadastrado."),
        QStringLiteral("PROD_JA_CAD|Produto já cadastrado."),
        QStringLiteral("QT_NULO|Quantidade do Item deve ser informada."),
        QStringLiteral("QTITEM|Quantidade do item deve ser maior que zero."),
        QStringLiteral("QTITEM_NEGA|A soma da quantidade do orçamento (%s) com a quantidade "
                       "informada (%s) deve ser maior ou igual a zero. "),
        QStringLiteral("GRTOTA_N_INF|Grupo de Totalização deve ser informado."),
        QStringLiteral("GRTOTA_N_CAD|Grupo de Totalização não cadastrado."),
        QStringLiteral("Turno_Inf|Turno deve ser informado."),
        QStringLiteral("Turno_Nao_Cad|Turno não cadastrado."),
        QStringLiteral("MaoObra_Inf|Mão de Obra deve ser informada."),
        QStringLiteral("MaoObra_IsEmpy|Não há preço para a mão de obra do turno."),
        QStringLiteral("MaoObra_Nao_Cad|Não há mão de obra cadastrada."),
        QStringLiteral("MAO_JA_CAD|Mão de Obra já cadastrada."),
        QStringLiteral("QTMAO|Quantidade da mão de obra deve ser maior que zero."),
        QStringLiteral("TOTALIZACAO|Totalização"),
        QStringLiteral("TURNO|Turno"),
        QStringLiteral("GRREL_N_PARAM|Não há agrupamento para relatório parametrizado na tela de "
                       "Parâmetros do Orçamento."),
        QStringLiteral("PRODUTOMAO|Mão de Obra"),
        QStringLiteral("MaoObra_N_Cad|Mão de Obra não cadastrada."),
        QStringLiteral("N_Prod_Nao_Cad|Não há produto cadastrado."),
        QStringLiteral("Custo_Zero|Produto com custo zero."),
        QStringLiteral(
            "Param_Inv|Operação Bloqueada. Parâmetros do Orçamento Padrão não pode ser utilizado "
            "quando o sistema está parametrizado para usar o custo do produto."),
        QStringLiteral("DUR_INF|Duração deve ser informada."),
        QStringLiteral(
            "ValCons_Inv|Valor inválido. A quantidade de horas deve estar no formato 'HH:MM'."),
        QStringLiteral("QT_CONV|A mudança na quantidade de convidados poderá afetar o valor "
                       "unitário dos itens já cadastrados. Deseja continuar?"),
        QStringLiteral("QT_CONV_DUR|A mudança na duração do evento poderá afetar o valor unitário "
                       "dos itens já cadastrados. Deseja continuar?"),
        QStringLiteral("FILI_N_CAD|Filial não cadastrada."),
        QStringLiteral("FILIAL|Filial deve ser informada."),
        QStringLiteral("SALAO|Salão"),
        QStringLiteral("Salao_Nao_Cad|Não há salão cadastrado."),
        QStringLiteral("SALAO_N_INFO|Código do salão deve ser informado."),
        QStringLiteral("CANC_SALAO|Deseja cancelar o salão?"),
        QStringLiteral("SALAO_J_CAD|Salão já cadastrado."),
        QStringLiteral("SUCESS_CALC_VRUNIT|Cálculo do valor unitário realizado com sucesso."),
        QStringLiteral(
            "alt_qtde|Deseja definir a mesma quantidade de convidados para todos os itens?"),
        QStringLiteral("s_atualiza|Sim"),
        QStringLiteral("mant_qtde_atual|Não"),
        QStringLiteral("proporc_qtde|Proporcionalmente"),
    };
    // The list is built on the first call and lives until the program ends, so the returned
    // reference may be kept. Later calls give the same list without building it again.
    return lines;
}

// These keys are used by TfrmFiltro: N_CAD_EVE and N_CAD_SERV when a type query is empty, EVENTO
// and SERVICO as pick-list titles, LEvento and LServico when "Lista" is chosen without codes, and
// the QUANT_ keys for the guest bounds.
const QStringList& filtroMessageLines() {
    // A key may hold other signs than letters and underscores: in QUANT_INI<QUANT_FIN the "<"
    // belongs to the key, which ends at the "|".
    static const QStringList lines{
        QStringLiteral("N_CAD_EVE|Não há Tipo de Evento cadastrado."),
        QStringLiteral("N_CAD_SERV|Não há Tipo de Serviço cadastrado."),
        QStringLiteral("EVENTO|Tipo de Evento"),
        QStringLiteral("SERVICO|Tipo de Serviço"),
        QStringLiteral("QUANT_INI_INFO|Quantidade inicial deve ser informada."),
        QStringLiteral("QUANT_FIN_INFO|Quantidade final deve ser informada."),
        QStringLiteral(
            "QUANT_INI<QUANT_FIN|Quantidade inicial deve ser menor que a quantidade final."),
        QStringLiteral("LEvento|Tipo de evento deve ser informado."),
        QStringLiteral("LServico|Tipo de serviço deve ser informado."),
    };
    return lines;
}

// Both keys are looked up in the same table, so they must belong to the same form. With the entry
// screen's lines, PRODUTO and N_Prod_Nao_Cad give "Produto|Não há produto cadastrado.".
QString searchTitle(const eventos::client::TMessages& table, const QString& titleKey,
                    const QString& emptyKey) {
    // The texts in the two lists hold no "|" of their own, so a title joined from them has exactly
    // one, between title and empty-list text. A new text with a "|" in it would break that.
    return table.Msg(titleKey) + QLatin1Char('|') + table.Msg(emptyKey);
}

} // namespace eventos::contracts
