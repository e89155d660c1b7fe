/*
 * Turns the typed calls of the standard-budget forms into remote calls by method name with a
 * positional parameter array. Nearly every method goes through call(), which sends over net_ and
 * hands the reply to CheckResultServ; SetConfirmar writes its own parameter text but ends in the
 * same check. Dates and change packets are encoded first, with JSON null standing for an absent
 * one. Getters return the checked result, while the set methods drop it. Position alone tells the
 * parameters apart, so their order in each list is part of the contract.
 */
#include "contracts/server_interface.h"

#include "platform/dataset/packet_text.h"

namespace eventos::contracts {

using eventos::client::CheckResultServ;

// An invalid date, such as a default-constructed QDate, becomes null instead of the empty string
// toString would give. 7 March 2024 becomes "2024-03-07".
QJsonValue encodeDate(const QDate& date) {
    if (!date.isValid())
        return QJsonValue::Null;
    return date.toString(Qt::ISODate);
}

// Null means that no packet was given; a packet that is present is encoded whatever it holds.
QJsonValue encodeChanges(const OptionalChanges& changes) {
    if (!changes)
        return QJsonValue::Null;
    return eventos::dataset::encodeChangePacket(*changes);
}

QJsonValue LancPadraoServer::call(const QString& method, const QJsonArray& params) {
    return CheckResultServ(net_.call(method, params), showErrors_, /*helpContext=*/0);
}

// Each filter travels with its own "all" flag, "T" when the filter is lifted. The quantity bounds
// are text here, unlike the guest counts of later calls, which go as JSON numbers.
QJsonValue LancPadraoServer::GetOrcamento(const QString& filial, const QString& servicoLista,
                                          const QString& servicoTodos, const QString& eventoLista,
                                          const QString& eventoTodos, const QString& quantidadeDe,
                                          const QString& quantidadeAte,
                                          const QString& quantidadeTodos) {
    return call(QStringLiteral("GetOrcamento"),
                {filial, servicoLista, servicoTodos, eventoLista, eventoTodos, quantidadeDe,
                 quantidadeAte, quantidadeTodos});
}

QJsonValue LancPadraoServer::GetItemProd(const QString& filial, const QString& nrOrcamento,
                                         const QString& nrSeq) {
    return call(QStringLiteral("GetItemProd"), {filial, nrOrcamento, nrSeq});
}

QJsonValue LancPadraoServer::GetGeral(const QString& filial, const QString& nrOrcamento,
                                      const QString& nrSeq) {
    return call(QStringLiteral("GetGeral"), {filial, nrOrcamento, nrSeq});
}

QJsonValue LancPadraoServer::GetTipo(const QString& cdTipo) {
    return call(QStringLiteral("GetTipo"), {cdTipo});
}

// Accepts the number as a JSON number or as text. QJsonValue::toString() gives an empty string for
// a number, hence the branch; a null reply also comes back empty.
QString LancPadraoServer::GetPrxOrcamento(const QString& filial) {
    const QJsonValue v = call(QStringLiteral("GetPrxOrcamento"), {filial});
    // The cast to an integer keeps all digits: QString::number on the double 1234567 would give
    // "1.23457e+06".
    if (v.isDouble())
        return QString::number(static_cast<qint64>(v.toDouble()));
    return v.toString();
}

// nrSeq comes before nrOrcamento here, the reverse of GetMaoObraPrecoBase. Both are QString, so a
// swapped pair still compiles and sends the wrong key.
QJsonValue LancPadraoServer::GetPrecoBase(const QString& precoBase, const QString& nrSeq,
                                          const QString& nrOrcamento, const QString& filial,
                                          const QDate& hoje, double convidados) {
    return call(QStringLiteral("GetPrecoBase"),
                {precoBase, nrSeq, nrOrcamento, filial, encodeDate(hoje), convidados});
}

QJsonValue LancPadraoServer::GetMaoObraPrecoBase(const QString& filial, const QString& nrOrcamento,
                                                 const QString& nrSeq,
                                                 const QString& precoBaseMaoObra,
                                                 const QDate& hoje) {
    return call(QStringLiteral("GetMaoObraPrecoBase"),
                {filial, nrOrcamento, nrSeq, precoBaseMaoObra, encodeDate(hoje)});
}

QJsonValue LancPadraoServer::GetProdPreco(const QString& tipo, const QString& precoBase,
                                          const QString& cdArvProd, double convidados) {
    return call(QStringLiteral("GetProdPreco"), {tipo, precoBase, cdArvProd, convidados});
}

QJsonValue LancPadraoServer::GetCustoPesqProd(const QString& filial) {
    return call(QStringLiteral("GetCustoPesqProd"), {filial});
}

QJsonValue LancPadraoServer::GetCompCusto(const QString& filial, const QString& cdProduto,
                                          const QString& cdTipoCusto,
                                          const QString& idTpProdPedOrev,
                                          const QString& idOrigPrUnitOre) {
    return call(QStringLiteral("GetCompCusto"),
                {filial, cdProduto, cdTipoCusto, idTpProdPedOrev, idOrigPrUnitOre});
}

// The branch comes third here, after the budget number and sequence, whereas most other calls put
// it first.
QJsonValue LancPadraoServer::GetVerifQtItem(const QString& nrOrcamento, const QString& nrSeq,
                                            const QString& filial, const QString& cdProduto) {
    return call(QStringLiteral("GetVerifQtItem"), {nrOrcamento, nrSeq, filial, cdProduto});
}

QJsonValue LancPadraoServer::GetPrazoProd(const QString& cdArvProd) {
    return call(QStringLiteral("GetPrazoProd"), {cdArvProd});
}

QJsonValue LancPadraoServer::GetProdMObra(const QString& precoBaseMaoObra, const QString& nrTurno,
                                          double convidados) {
    return call(QStringLiteral("GetProdMObra"), {precoBaseMaoObra, nrTurno, convidados});
}

// The method name is sent exactly as written, so the lower-case initial belongs to it, as in
// setVrUnitItens.
QJsonValue LancPadraoServer::getPesqSalao(const QString& precoBase, double convidados,
                                          const QString& cdSalao) {
    return call(QStringLiteral("getPesqSalao"), {precoBase, convidados, cdSalao});
}

void LancPadraoServer::setVrUnitItens(const QString& filial, const QString& nrOrcamento,
                                      const QString& nrSeq, double convidados) {
    call(QStringLiteral("setVrUnitItens"), {filial, nrOrcamento, nrSeq, convidados});
}

// The five packets keep fixed places, and an absent one holds its place as null: with only
// orcamento and salao given, the text is [orcamento,null,null,null,salao].
void LancPadraoServer::SetConfirmar(const OptionalChanges& orcamento, const OptionalChanges& itens,
                                    const OptionalChanges& maoObra, const OptionalChanges& obsExt,
                                    const OptionalChanges& salao) {
    // The whole budget in one call: its packets written straight as text.
    QByteArray params = "[";
    // Iterates over pointers because a braced list of the values themselves would copy every
    // packet.
    for (const OptionalChanges* c : {&orcamento, &itens, &maoObra, &obsExt, &salao}) {
        // Only the opening bracket is there before the first element, so a longer text means that
        // a comma is due. This holds because each element, even null, adds characters.
        if (params.size() > 1)
            params += ',';
        params += *c ? eventos::dataset::changePacketJson(**c) : QByteArray("null");
    }
    params += ']';
    // The parameters are already JSON text, so this goes through callJson instead of call() and
    // repeats the check that call() makes.
    CheckResultServ(net_.callJson(QStringLiteral("SetConfirmar"), params), showErrors_,
                    /*helpContext=*/0);
}

void LancPadraoServer::SetAtuValorUni(const QString& filial, const QString& nrOrcamento,
                                      const QString& precoBase, double convidados,
                                      const QString& altQtde) {
    call(QStringLiteral("SetAtuValorUni"), {filial, nrOrcamento, precoBase, convidados, altQtde});
}

// Takes the packet itself, not an optional one, so this call has no null form.
void LancPadraoServer::SetObsExt(const eventos::dataset::ChangePacket& obsExt) {
    call(QStringLiteral("SetObsExt"), {eventos::dataset::encodeChangePacket(obsExt)});
}

// Sends six positions for five arguments: the fifth is always null, and dropping it would move
// salao into its place. tipo sits third, between the item and labour packets, so the layout
// differs from SetConfirmar's.
void LancPadraoServer::SetDeletar(const OptionalChanges& orcamento, const OptionalChanges& itens,
                                  const QString& tipo, const OptionalChanges& maoObra,
                                  const OptionalChanges& salao) {
    call(QStringLiteral("SetDeletar"),
         {encodeChanges(orcamento), encodeChanges(itens), tipo, encodeChanges(maoObra),
          QJsonValue::Null, encodeChanges(salao)});
}

} // namespace eventos::contracts
