// TfrmLancPadrao: fetching the budget list, showing the current header and
// loading a budget's details page by page.
#include "platform/client/helpers.h"
#include "platform/client/netconnection.h"
#include "platform/client/session.h"
#include "platform/client/uiservices.h"
#include "screen/header/duration.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>

#include <utility>

namespace eventos::screen {

using eventos::client::BusyScope;
using eventos::client::packetAt;
using eventos::dataset::DataPacket;
using eventos::dataset::State;

namespace {

// Busy indicator kind of every load.
constexpr int kLoading = 6;

// The field of the current record; "" when there is none (closed or empty set).
QString text(const DataSet& set, const char* field) {
    if (!set.active() || (set.isEmpty() && !set.isEditing()))
        return QString();
    return set.fieldByName(QString::fromLatin1(field)).asString();
}

// The key fields by which the previous budget is found again after a fetch.
const QString kRelocateKeys = QStringLiteral("NRORCAEVENTO;CDTPSERVEVEN;CDTIPOEVENTO;QTCONVORCEVE");

// While a stored duration is written into the edit, typing is not what
// happens; the reaction comes back also when showing the header fails.
class DurationChangeOff {
  public:
    explicit DurationChangeOff(bool& attached) : attached_(attached), was_(attached) {
        attached_ = false;
    }
    ~DurationChangeOff() { attached_ = was_; }
    DurationChangeOff(const DurationChangeOff&) = delete;
    DurationChangeOff& operator=(const DurationChangeOff&) = delete;

  private:
    bool& attached_;
    bool was_;
};

} // namespace

void TfrmLancPadrao::DadosOrcamento() {
    DataSet& header = sets.cdsOrcaFesta;
    const QString nrOrcamento = text(header, "NRORCAEVENTO");
    const QString cdTpServ = text(header, "CDTPSERVEVEN");
    const QString cdTipoEvento = text(header, "CDTIPOEVENTO");
    const QString qtConv = text(header, "QTCONVORCEVE");

    const UnitState& u = unit();
    const TFiltro& f = u.Filtro;
    DataPacket list, params;
    {
        BusyScope busy(kLoading);
        const QJsonValue reply = server().GetOrcamento(
            f.Filial, f.Servico.Lista, u.bost[f.Servico.Todos], f.Evento.Lista,
            u.bost[f.Evento.Todos], f.Quantidade.De, f.Quantidade.Ate, u.bost[f.Quantidade.Todos]);
        // Both packets are read before either set changes, so a malformed
        // reply leaves the list and the parameters as they were.
        list = packetAt(reply, 0);
        params = packetAt(reply, 1);
    }
    sets.cdsParamOrca.setData(params);
    header.setData(list);

    if (cdTpServ.isEmpty())
        return;
    // When the budget is gone the first one stays current.
    header.locate(kRelocateKeys, {nrOrcamento, cdTpServ, cdTipoEvento, qtConv});
    pgcPadraoChange();
}

void TfrmLancPadrao::cdsOrcaFestaAfterScroll() {
    const DataSet& header = sets.cdsOrcaFesta;
    if (header.state() == State::Browse) {
        {
            const DurationChangeOff off(medDuracaoChangeAttached);
            const QVariant stored = header.isEmpty()
                                        ? QVariant()
                                        : header.fieldByName(QStringLiteral("QTHREVENTO")).value();
            medDuracao->setValue(Ajusta_Hora(RealToStTime(stored)));
        }
        edtTpEvento->setText(text(header, "NMTIPOEVENTO"));
        edtTpServ->setText(text(header, "NMTPSERVEVEN"));
        edtTipo->setText(text(header, "NMTPRECEOREV"));
        edtPrecoBase->setText(text(header, "DSPRECOBASE"));

        // The labour price base's description is not in the list: looked up.
        const QString preBaMObra = text(header, "CDPREBAMOBRA");
        QString description;
        if (!preBaMObra.isEmpty()) {
            qryPreBase->Close();
            qryPreBase->ParamByName(QStringLiteral("P_CDPRECOBASE")).setAsString(preBaMObra);
            qryPreBase->Open();
            if (!qryPreBase->IsEmpty())
                description = qryPreBase->FieldByName(QStringLiteral("DSPRECOBASE")).asString();
        }
        edtPreBase->setText(description);

        // The labour copy follows the budget now current.
        cdsMaoObraAfterPost();
    }
    HabilitaBotoes();
}

void TfrmLancPadrao::cdsOrcaFestaAfterInsert() {
    SetActivePage(tshFormulario);

    edtTpEvento->clear();
    edtTpServ->clear();
    edtTipo->clear();
    dbePrecoBase->clear();
    edtPrecoBase->clear();
    {
        const DurationChangeOff off(medDuracaoChangeAttached);
        medDuracao->clear();
    }

    // Nothing of the budget current before belongs to the new one.
    sets.emptyForNewHeader();
    nedTotalItem->SetNumber(0);
    nedVrMaoObra->SetNumber(0);
    nedTotLiq->SetNumber(0);
    nedTotSalao->SetNumber(0);

    DataSet& header = sets.cdsOrcaFesta;
    auto set = [&header](const char* field, const QString& value) {
        header.fieldByName(QString::fromLatin1(field)).setAsString(value);
    };
    set("CDFILIAL", unit().stFilial);
    set("NRSEQORCAEVE", QStringLiteral("00"));
    header.fieldByName(QStringLiteral("DTINCLORCEVE")).setAsDateTime(QDateTime::currentDateTime());
    set("CDOPEINCOREV", eventos::client::Operador());
    set("CDOPEJUSTORC", eventos::client::Operador());
    // The defaults of the branch's parameters (none before the first fetch).
    const DataSet& param = sets.cdsParamOrca;
    set("CDPREBAMOBRA", text(param, "CDPREBAMOBRA"));
    edtPreBase->setText(text(param, "DSPRECOBASE"));
    set("CDPRECOBASE", text(param, "CDPBASEITEM"));
    edtPrecoBase->setText(text(param, "DSPRECOBASEIT"));
}

void TfrmLancPadrao::cdsOrcaFestaAfterCancel() {
    if (sets.cdsObsExt.active() && sets.cdsObsExt.changeCount() > 0)
        sets.cdsObsExt.cancelUpdates();
    cdsOrcaFestaAfterScroll();
}

void TfrmLancPadrao::pgcPadraoChange() {
    TfrmPadrao::pgcPadraoChange();
    const Page shown = currentPage();
    const State state = sets.cdsOrcaFesta.state();

    if (shown == Page::Itens) {
        // With unit prices from the product cost there is no price base to show.
        const bool priceBase = text(sets.cdsParamOrca, "IDORIGPRUNITORE") != QLatin1String("C");
        const QList<QWidget*> bar{panPrecoBase, lblPrecoBase, dbePrecoBase, btnPrecoBase,
                                  edtPrecoBase};
        for (QWidget* w : bar)
            w->setVisible(priceBase);
        dbgItensOrca->setFocus(Qt::OtherFocusReason);
    }

    // Browsing, every page shows the server's state of the budget; editing,
    // only what holds nothing yet is fetched.
    if (state == State::Browse || (state == State::Edit && sets.cdsItemOrca.isEmpty()))
        loadWholeBudget();
    if (state == State::Edit)
        sets.cdsItemOrca.edit();
    else if (state == State::Insert && sets.cdsItemOrca.isEmpty())
        sets.cdsItemOrca.insert();

    const UnitState& u = unit();
    switch (shown) {
    case Page::MaoObra:
        dbgMaoObra->setFocus(Qt::OtherFocusReason);
        dbgMaoObra->setSelectedField(QStringLiteral("NRTURNO"));
        if (state == State::Browse || (state == State::Edit && sets.cdsMaoObra.isEmpty())) {
            loadLabour();
            if (state == State::Edit)
                sets.cdsMaoObra.edit();
        }
        if (!u.stLocArvProd.isEmpty())
            sets.cdsMaoObra.locate(QStringLiteral("CDARVPROD"), {u.stLocArvProd});
        break;
    case Page::DadosAdic:
        if (!sets.cdsSalao.isEditing())
            loadHalls();
        break;
    case Page::Observacao:
        // A pending observation edit survives the page change.
        if (!sets.cdsObsExt.isEditing()) {
            loadObservation();
            memObsExt->setDataSource(&dtsObsExt);
            if (currentPage() == Page::Observacao && memObsExt->isEnabled())
                memObsExt->setFocus(Qt::OtherFocusReason);
        }
        break;
    case Page::Header:
        dbeTpEvento->setFocus(Qt::OtherFocusReason);
        break;
    case Page::Itens:
        if (u.boReposiciona && !u.stReposArvProd.isEmpty())
            sets.cdsItemOrca.locate(QStringLiteral("CDARVPROD"), {u.stReposArvProd});
        break;
    case Page::List:
        break;
    }
    HabilitaBotoes();
}

// --- the four loads ------------------------------------------------------------------
// Each reads every packet it needs before assigning any, so a failed or
// malformed reply leaves the sets as they were; the busy indicator goes off
// also then.

void TfrmLancPadrao::loadWholeBudget() {
    const DataSet& header = sets.cdsOrcaFesta;
    DataPacket itens, totalizacao, opcao, maoObra, salao;
    {
        BusyScope busy(kLoading);
        const QJsonValue reply = server().GetItemProd(unit().stFilial, text(header, "NRORCAEVENTO"),
                                                      text(header, "NRSEQORCAEVE"));
        itens = packetAt(reply, 0);
        totalizacao = packetAt(reply, 1);
        opcao = packetAt(reply, 2);
        maoObra = packetAt(reply, 3);
        salao = packetAt(reply, 5);
        sets.cdsItemOrca.setData(itens);
        sets.cdsTotalizacao.setData(totalizacao);
        sets.cdsOpcao.setData(opcao);
        sets.cdsMaoObra.setData(maoObra);
        sets.cdsSalao.setData(salao);
        sets.cdsSalaoAux.copyFrom(sets.cdsSalao);
        cdsMaoObraAfterPost();
    }
    VrTotalMaoObra();
}

void TfrmLancPadrao::loadLabour() {
    const DataSet& header = sets.cdsOrcaFesta;
    BusyScope busy(kLoading);
    const DataPacket maoObra =
        packetAt(server().GetGeral(unit().stFilial, text(header, "NRORCAEVENTO"),
                                   text(header, "NRSEQORCAEVE")),
                 0);
    sets.cdsMaoObra.setData(maoObra);
    cdsMaoObraAfterPost();
}

void TfrmLancPadrao::loadHalls() {
    const DataSet& header = sets.cdsOrcaFesta;
    BusyScope busy(kLoading);
    const DataPacket salao =
        packetAt(server().GetGeral(unit().stFilial, text(header, "NRORCAEVENTO"),
                                   text(header, "NRSEQORCAEVE")),
                 4);
    sets.cdsSalao.setData(salao);
    sets.cdsSalaoAux.copyFrom(sets.cdsSalao);
}

void TfrmLancPadrao::loadObservation() {
    const DataSet& header = sets.cdsOrcaFesta;
    BusyScope busy(kLoading);
    const DataPacket obs = packetAt(server().GetGeral(unit().stFilial, text(header, "NRORCAEVENTO"),
                                                      text(header, "NRSEQORCAEVE")),
                                    3);
    sets.cdsObsExt.setData(obs);
}

} // namespace eventos::screen
