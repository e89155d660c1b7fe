// TfrmLancPadrao: fetching the budget list, showing the current header and
// loading a budget's details page by page.
#include "platform/client/helpers.h"
#include "platform/client/netconnection.h"
#include "platform/client/session.h"
#include "platform/client/uiservices.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace eventos::screen {

using eventos::client::BusyScope;
using eventos::client::packetAt;
using eventos::dataset::DataPacket;
using eventos::dataset::DataSet;
using eventos::dataset::State;
using eventos::filter::TFiltro;

namespace {

// Lines being typed, or posted and not yet confirmed.
bool hasPendingWork(const DataSet& set) {
    return set.active() && (set.isEditing() || set.changeCount() > 0);
}

// The key fields by which the previous budget is found again after a fetch.
const QString kRelocateKeys = QStringLiteral("NRORCAEVENTO;CDTPSERVEVEN;CDTIPOEVENTO;QTCONVORCEVE");

// What tells the lines of one budget apart, as the server keys them.
const QString kItemKeys = QStringLiteral("NRITEMORCEVE");
const QString kLabourKeys = QStringLiteral("NRTURNO;CDPRODUTO");
const QString kHallKeys = QStringLiteral("CDSALAOEVEN");

// The line a page's grid stands on, kept across a fetch of the same budget:
// a command after a refresh (a delete after "Não", after F5) must act on the
// line the user chose, not on the first. When that line is gone the grid
// goes to the one that took its place (the next, else the previous), then
// to the same position. The lines of another budget start at the first.
class LinePlace {
  public:
    LinePlace(const DataSet& lines, const QString& keyFields, const DataSet& header)
        : keyFields_(keyFields) {
        const int row = lines.recNo();
        if (!lines.active() || lines.state() != State::Browse || row < 0 ||
            !sameBudget(lines, header))
            return;
        row_ = row;
        const QStringList keys = keyFields.split(QLatin1Char(';'));
        for (const int r : {row, row + 1, row - 1}) {
            if (r < 0 || r >= lines.recordCount())
                continue;
            QVariantList values;
            for (const QString& key : keys)
                values << lines.valueAt(r, lines.fieldByName(key).index());
            candidates_ << values;
        }
    }
    void restore(DataSet& lines) const {
        if (row_ < 0 || lines.state() != State::Browse || lines.isEmpty())
            return;
        for (const QVariantList& values : candidates_)
            if (lines.locate(keyFields_, values))
                return;
        lines.moveTo(std::min(row_, lines.recordCount() - 1));
    }

  private:
    static bool sameBudget(const DataSet& lines, const DataSet& header) {
        for (const char* field : {"CDFILIAL", "NRORCAEVENTO", "NRSEQORCAEVE"})
            if (fieldText(lines, field).trimmed() != fieldText(header, field).trimmed())
                return false;
        return true;
    }
    QString keyFields_;
    QList<QVariantList> candidates_; // the line, the next, the previous
    int row_ = -1;
};

// The stored lines of the budget on screen in place of those shown, the grid
// kept on its line. The packet's rows become the lines.
void reload(DataSet& lines, DataPacket&& packet, const QString& keyFields,
            const DataSet& header) {
    const LinePlace place(lines, keyFields, header);
    lines.setData(std::move(packet));
    place.restore(lines);
}

} // namespace

void TfrmLancPadrao::DadosOrcamento() {
    DataSet& header = cdsOrcaFesta;
    const QString nrOrcamento = fieldText(header, "NRORCAEVENTO");
    const QString cdTpServ = fieldText(header, "CDTPSERVEVEN");
    const QString cdTipoEvento = fieldText(header, "CDTIPOEVENTO");
    const QString qtConv = fieldText(header, "QTCONVORCEVE");

    const UnitState& u = unit();
    const TFiltro& f = u.Filtro;
    DataPacket list, params;
    {
        BusyScope busy(eventos::client::kBusyLoading);
        const QJsonValue reply = server().GetOrcamento(
            f.Filial, f.Servico.Lista, u.bost[f.Servico.Todos], f.Evento.Lista,
            u.bost[f.Evento.Todos], f.Quantidade.De, f.Quantidade.Ate, u.bost[f.Quantidade.Todos]);
        // Both packets are read before either set changes, so a malformed
        // reply leaves the list and the parameters as they were.
        list = packetAt(reply, 0);
        params = packetAt(reply, 1);
    }
    cdsParamOrca.setData(params);
    header.setData(list);

    if (cdTpServ.isEmpty())
        return;
    // When the budget is gone the first one stays current.
    header.locate(kRelocateKeys, {nrOrcamento, cdTpServ, cdTipoEvento, qtConv});
    pgcPadraoChange();
}

void TfrmLancPadrao::cdsOrcaFestaAfterScroll() {
    const DataSet& header = cdsOrcaFesta;
    if (header.state() == State::Browse) {
        header_.showHeader();
        // The labour copy follows the budget now current.
        labour_.cdsMaoObraAfterPost();
    }
    HabilitaBotoes();
}

void TfrmLancPadrao::cdsOrcaFestaAfterInsert() {
    SetActivePage(tshFormulario);

    header_.clearForNewHeader();

    // Nothing of the budget current before belongs to the new one.
    sets().emptyForNewHeader();
    items_.clearTotals();

    DataSet& header = cdsOrcaFesta;
    auto set = [&header](const char* field, const QString& value) {
        header.fieldByName(QString::fromLatin1(field)).setAsString(value);
    };
    set("CDFILIAL", unit().stFilial);
    set("NRSEQORCAEVE", QStringLiteral("00"));
    header.fieldByName(QStringLiteral("DTINCLORCEVE")).setAsDateTime(QDateTime::currentDateTime());
    set("CDOPEINCOREV", eventos::client::Operador());
    set("CDOPEJUSTORC", eventos::client::Operador());
    // The defaults of the branch's parameters (none before the first fetch).
    const DataSet& param = cdsParamOrca;
    set("CDPREBAMOBRA", fieldText(param, "CDPREBAMOBRA"));
    set("CDPRECOBASE", fieldText(param, "CDPBASEITEM"));
    header_.showParameterBases(fieldText(param, "DSPRECOBASE"), fieldText(param, "DSPRECOBASEIT"));
}

void TfrmLancPadrao::cdsOrcaFestaAfterCancel() {
    if (cdsObsExt.active() && cdsObsExt.changeCount() > 0)
        cdsObsExt.cancelUpdates();
    cdsOrcaFestaAfterScroll();
}

void TfrmLancPadrao::pgcPadraoChange() {
    TfrmPadrao::pgcPadraoChange();
    const Page shown = currentPage();
    const State state = cdsOrcaFesta.state();

    if (shown == Page::Itens) {
        // With unit prices from the product cost there is no price base to show.
        header_.showItemsPriceBase(fieldText(cdsParamOrca, "IDORIGPRUNITORE") !=
                                   QLatin1String("C"));
        items_.dbgItensOrca->setFocus(Qt::OtherFocusReason);
    }

    // Browsing, every page shows the server's state of the budget; editing,
    // only what holds nothing yet is fetched: a set emptied by deletions
    // still to be confirmed holds them.
    auto nothingYet = [](const DataSet& set) { return set.isEmpty() && !hasPendingWork(set); };
    if (state == State::Browse || (state == State::Edit && nothingYet(items_.cdsItemOrca)))
        loadWholeBudget();
    if (state == State::Edit)
        items_.cdsItemOrca.edit();
    else if (state == State::Insert && items_.cdsItemOrca.isEmpty())
        items_.cdsItemOrca.insert();

    const UnitState& u = unit();
    switch (shown) {
    case Page::MaoObra:
        labour_.pageShown();
        if (state == State::Browse || (state == State::Edit && nothingYet(labour_.cdsMaoObra))) {
            loadLabour();
            if (state == State::Edit)
                labour_.cdsMaoObra.edit();
        }
        if (!u.stLocArvProd.isEmpty())
            labour_.cdsMaoObra.locate(QStringLiteral("CDARVPROD"), {u.stLocArvProd});
        break;
    case Page::DadosAdic:
        // Halls posted but not confirmed live only here: they are replaced by
        // the stored ones only while the budget is browsed.
        if (state == State::Browse && !halls_.cdsSalao.isEditing())
            loadHalls();
        break;
    case Page::Observacao:
        // A pending observation edit, or one posted and not confirmed,
        // survives the page change.
        if (!(state != State::Browse && hasPendingWork(cdsObsExt)) && !cdsObsExt.isEditing()) {
            loadObservation();
            memObsExt->setDataSource(&dtsObsExt);
            if (currentPage() == Page::Observacao && memObsExt->isEnabled())
                memObsExt->setFocus(Qt::OtherFocusReason);
        }
        break;
    case Page::Header:
        header_.dbeTpEvento->setFocus(Qt::OtherFocusReason);
        break;
    case Page::Itens:
        items_.pageShown();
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
    const DataSet& header = cdsOrcaFesta;
    DataPacket itens, totalizacao, opcao, maoObra, salao;
    {
        BusyScope busy(eventos::client::kBusyLoading);
        const QJsonValue reply = server().GetItemProd(
            unit().stFilial, fieldText(header, "NRORCAEVENTO"), fieldText(header, "NRSEQORCAEVE"));
        itens = packetAt(reply, 0);
        totalizacao = packetAt(reply, 1);
        opcao = packetAt(reply, 2);
        maoObra = packetAt(reply, 3);
        salao = packetAt(reply, 5);
        // While the budget is being edited, lines posted or deleted but not
        // confirmed exist only here: the stored ones do not replace them.
        const bool editing = header.isEditing();
        if (!(editing && hasPendingWork(items_.cdsItemOrca))) {
            reload(items_.cdsItemOrca, std::move(itens), kItemKeys, header);
            items_.cdsTotalizacao.setData(std::move(totalizacao));
            items_.cdsOpcao.setData(std::move(opcao));
        }
        if (!(editing && hasPendingWork(labour_.cdsMaoObra)))
            reload(labour_.cdsMaoObra, std::move(maoObra), kLabourKeys, header);
        if (!(editing && hasPendingWork(halls_.cdsSalao)))
            reload(halls_.cdsSalao, std::move(salao), kHallKeys, header);
        halls_.cdsSalaoAux.copyFrom(halls_.cdsSalao);
    }
    // Both work copies of lines and labour made once, with the totals.
    items_.VrTotalMaoObra();
}

void TfrmLancPadrao::loadLabour() {
    const DataSet& header = cdsOrcaFesta;
    BusyScope busy(eventos::client::kBusyLoading);
    DataPacket maoObra =
        packetAt(server().GetGeral(unit().stFilial, fieldText(header, "NRORCAEVENTO"),
                                   fieldText(header, "NRSEQORCAEVE")),
                 0);
    reload(labour_.cdsMaoObra, std::move(maoObra), kLabourKeys, header);
    labour_.cdsMaoObraAfterPost();
}

void TfrmLancPadrao::loadHalls() {
    const DataSet& header = cdsOrcaFesta;
    BusyScope busy(eventos::client::kBusyLoading);
    DataPacket salao =
        packetAt(server().GetGeral(unit().stFilial, fieldText(header, "NRORCAEVENTO"),
                                   fieldText(header, "NRSEQORCAEVE")),
                 4);
    reload(halls_.cdsSalao, std::move(salao), kHallKeys, header);
    halls_.cdsSalaoAux.copyFrom(halls_.cdsSalao);
}

void TfrmLancPadrao::loadObservation() {
    const DataSet& header = cdsOrcaFesta;
    BusyScope busy(eventos::client::kBusyLoading);
    const DataPacket obs =
        packetAt(server().GetGeral(unit().stFilial, fieldText(header, "NRORCAEVENTO"),
                                   fieldText(header, "NRSEQORCAEVE")),
                 3);
    cdsObsExt.setData(obs);
}

} // namespace eventos::screen
