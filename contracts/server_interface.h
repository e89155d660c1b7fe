#pragma once
// Typed client of the application server ORE03300.rdmLancPadrao: one function
// per remote method, with the arguments in the order the server expects them
// (JSON-RPC 2.0 positional params). Texts travel as strings, guest counts as
// numbers, dates as "YYYY-MM-DD", change packets as packets or null.
//
// Arguments the server takes "by reference" (the branch, the filter texts,
// SetConfirmar's packets) are never written back over the wire, so they are
// plain const references here.
//
// Every reply goes through CheckResultServ: a failure shows the server's (or
// the transport's) Portuguese message and ends the running operation with the
// silent abort. The two methods whose payload the screen does not check
// (GetPrxOrcamento, setVrUnitItens) still stop on a failed reply: a budget
// numbered "" or a success note after a failed recomputation would be wrong.
#include "platform/client/netconnection.h"
#include "platform/dataset/packet.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace eventos::contracts {

inline const QString kServerModule = QStringLiteral("ORE03300.rdmLancPadrao");

// SetDeletar kinds: what the sent change log deletes.
namespace delete_kind {
inline const QString header = QStringLiteral("6");
inline const QString lines = QStringLiteral("2");
inline const QString labour = QStringLiteral("3");
inline const QString halls = QStringLiteral("1");
} // namespace delete_kind

using OptionalChanges = std::optional<eventos::dataset::ChangePacket>;

class LancPadraoServer {
  public:
    explicit LancPadraoServer(eventos::client::TNetConnection& net) : net_(net) {}
    // showErrors false: a failed reply is not shown here; it comes as the
    // exception alone, for a caller that must put the screen right first.
    LancPadraoServer(eventos::client::TNetConnection& net, bool showErrors)
        : net_(net), showErrors_(showErrors) {}

    // [0] cdsOrcaFesta, [1] cdsParamOrca. Flags are "T" or "".
    QJsonValue GetOrcamento(const QString& filial, const QString& servicoLista,
                            const QString& servicoTodos, const QString& eventoLista,
                            const QString& eventoTodos, const QString& quantidadeDe,
                            const QString& quantidadeAte, const QString& quantidadeTodos);
    // [0] cdsItemOrca, [1] cdsTotalizacao, [2] cdsOpcao, [3] cdsMaoObra, [5] cdsSalao.
    QJsonValue GetItemProd(const QString& filial, const QString& nrOrcamento, const QString& nrSeq);
    // [0] cdsMaoObra, [3] cdsObsExt, [4] cdsSalao.
    QJsonValue GetGeral(const QString& filial, const QString& nrOrcamento, const QString& nrSeq);
    // cdsTipo; an empty code gives every receipt type.
    QJsonValue GetTipo(const QString& cdTipo);
    // The next free budget number of the branch.
    QString GetPrxOrcamento(const QString& filial);
    // cdsItemPrecoBase.
    QJsonValue GetPrecoBase(const QString& precoBase, const QString& nrSeq,
                            const QString& nrOrcamento, const QString& filial, const QDate& hoje,
                            double convidados);
    // cdsMaoObraPrecoBase.
    QJsonValue GetMaoObraPrecoBase(const QString& filial, const QString& nrOrcamento,
                                   const QString& nrSeq, const QString& precoBaseMaoObra,
                                   const QDate& hoje);
    // kind "P": cdsPesqProd; kind "G": cdsPesqGrupProd.
    QJsonValue GetProdPreco(const QString& tipo, const QString& precoBase, const QString& cdArvProd,
                            double convidados);
    // cdsCustoPesqProd.
    QJsonValue GetCustoPesqProd(const QString& filial);
    // cdsValorTot.
    QJsonValue GetCompCusto(const QString& filial, const QString& cdProduto,
                            const QString& cdTipoCusto, const QString& idTpProdPedOrev,
                            const QString& idOrigPrUnitOre);
    // cdsVerifQtItem.
    QJsonValue GetVerifQtItem(const QString& nrOrcamento, const QString& nrSeq,
                              const QString& filial, const QString& cdProduto);
    // cdsPrazoProd.
    QJsonValue GetPrazoProd(const QString& cdArvProd);
    // cdsPesqProdMao.
    QJsonValue GetProdMObra(const QString& precoBaseMaoObra, const QString& nrTurno,
                            double convidados);
    // cdsPesqSalao; hall code "T" lists every hall.
    QJsonValue getPesqSalao(const QString& precoBase, double convidados, const QString& cdSalao);
    void setVrUnitItens(const QString& filial, const QString& nrOrcamento, const QString& nrSeq,
                        double convidados);
    // Change logs of header, product lines, labour, observation and halls.
    void SetConfirmar(const OptionalChanges& orcamento, const OptionalChanges& itens,
                      const OptionalChanges& maoObra, const OptionalChanges& obsExt,
                      const OptionalChanges& salao);
    // answer: "S" gives every item the new guest count, "N" keeps the quantities.
    void SetAtuValorUni(const QString& filial, const QString& nrOrcamento, const QString& precoBase,
                        double convidados, const QString& altQtde);
    void SetObsExt(const eventos::dataset::ChangePacket& obsExt);
    // Exactly one packet is given, the others null; the fifth position is
    // always null from this screen.
    void SetDeletar(const OptionalChanges& orcamento, const OptionalChanges& itens,
                    const QString& tipo, const OptionalChanges& maoObra,
                    const OptionalChanges& salao);

    // The raw call, for methods a later screen adds before they get a typed form.
    QJsonValue call(const QString& method, const QJsonArray& params);

  private:
    eventos::client::TNetConnection& net_;
    bool showErrors_ = true;
};

// Positional-parameter encodings shared with the server.
QJsonValue encodeDate(const QDate& date); // "YYYY-MM-DD"; null when invalid
QJsonValue encodeChanges(const OptionalChanges& changes);

} // namespace eventos::contracts
