// Reading a budget for its printout through the screen's own server calls, and
// working out its figures with the screen's own arithmetic.
#include "screen/report/budget_report.h"

#include "contracts/lookup_queries.h"
#include "platform/client/abort.h"
#include "platform/client/lookupquery.h"
#include "platform/client/helpers.h"
#include "platform/client/netconnection.h"
#include "platform/client/session.h"
#include "platform/client/uiservices.h"
#include "screen/data/budget_sets.h"
#include "screen/header/duration.h"

#include <QSqlDatabase>

#include <algorithm>
#include <exception>

namespace eventos::screen::report {

using eventos::client::Ajusta;
using eventos::client::packetAt;
using eventos::dataset::DataPacket;
using eventos::dataset::DataSet;

namespace {

// Reads the given row without moving the set's current record, unlike fieldText() on the header.
// Trimming lets the later tests for empty and the comparisons of group and shift codes ignore
// padding.
QString text(const DataSet& set, int row, const char* field) {
    return set.valueAt(row, set.fieldByName(QString::fromLatin1(field)).index())
        .toString()
        .trimmed();
}

// A null value counts as zero in the report.
double number(const DataSet& set, int row, const char* field) {
    const QVariant v = set.valueAt(row, set.fieldByName(QString::fromLatin1(field)).index());
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

double cents(long double x) {
    // Takes a long double so that a product reaches the rounding without first being narrowed to
    // double.
    return static_cast<double>(eventos::client::RoundDec(x, 2));
}

// One entry per row of a totals packet, in the packet's order. If either column is absent the list
// is empty; the printout then shows zero group subtotals or leaves out the table per option.
QList<ReportSum> sumsOf(const DataPacket& packet, const char* codeField) {
    QList<ReportSum> out;
    const int code = packet.indexOf(QString::fromLatin1(codeField));
    const int total = packet.indexOf(QStringLiteral("VRTOTAL"));
    if (code < 0 || total < 0)
        return out;
    for (const auto& row : packet.rows)
        out.append({row.value(code).toString().trimmed(), row.value(total).toDouble()});
    return out;
}

// "0230" -> "02:30"
QString hoursText(const QVariant& stored) {
    const QString hhmm = Ajusta_Hora(RealToStTime(stored));
    // Only a four-character result is split, "0230" into "02" and "30"; a result of another length
    // passes through unchanged.
    return hhmm.size() == 4 ? hhmm.left(2) + QLatin1Char(':') + hhmm.mid(2) : hhmm;
}

// The branch's and the groups' names are a courtesy of the printout: without
// the lookup connection (or with a failing one) the codes stand alone.
void addLookupNames(BudgetReport& r) {
    if (!QSqlDatabase::contains(QLatin1String(eventos::client::kLookupConnection)))
        return;
    namespace lk = eventos::contracts::lookup;
    // The names are stored as they are read, so a failure at the groups keeps a branch name
    // already found.
    try {
        const auto branch = lk::qryVd_Filial();
        branch->ParamByName(QStringLiteral("P_CDFILIAL")).setAsString(r.filial);
        branch->Open();
        if (!branch->IsEmpty())
            r.nmFilial = branch->FieldByName(QStringLiteral("NMFILIAL")).asString().trimmed();
        // All groups are read, not just those of this budget. Their codes are trimmed by the same
        // text() as the lines' codes, so the two match as keys.
        const auto groups = lk::qryPesqTota();
        groups->Open();
        const DataSet& g = groups->dataSet();
        for (int row = 0, n = g.rowCount(); row < n; ++row)
            r.nmGrupos.insert(text(g, row, "CDGRTOTAPROD"), text(g, row, "NMGRTOTAPROD"));
    } catch (const std::exception&) {
    }
}

} // namespace

// Finds the header in the branch's list, takes the sequence from it, fetches the details and works
// out the figures. It relies on MensErro() not returning: after a failed search no header would be
// current to read from.
BudgetReport fetchBudgetReport(eventos::contracts::LancPadraoServer& server, const QString& filial,
                               const QString& numero) {
    BudgetReport r;
    // Every later step uses these adjusted forms and not the arguments: the server calls, the
    // search, the filter key and the printed title.
    r.filial = Ajusta(filial, 4).toUpper();
    r.numero = Ajusta(numero, 10);

    // Sets of its own, so a report leaves those of an open screen untouched.
    BudgetSets sets;
    DataPacket itens, totalizacao, opcao, maoObra, salao, obs;
    {
        eventos::client::BusyScope busy(eventos::client::kBusyLoading);
        // Passed for service, event type and guests alike, the three criteria DadosOrcamento()
        // fills from the user's filter. Only the branch is left to narrow the list.
        const QString all = QStringLiteral("T");
        const DataPacket list =
            packetAt(server.GetOrcamento(r.filial, QString(), all, QString(), all, QString(),
                                         QString(), all),
                     0);
        sets.cdsOrcaFesta.setData(list);
        // An empty number is turned away before the search is tried. A successful locate() also
        // makes the budget's row current, which the header reads below depend on.
        if (r.numero.isEmpty() ||
            !sets.cdsOrcaFesta.locate(QStringLiteral("NRORCAEVENTO"), {r.numero}))
            eventos::client::MensErro(QStringLiteral("Orçamento %1/%2 não encontrado.")
                                          .arg(r.filial, r.numero));
        r.seq = fieldText(sets.cdsOrcaFesta, "NRSEQORCAEVE");
        const QJsonValue reply = server.GetItemProd(r.filial, r.numero, r.seq);
        // Positions are fixed by the reply, as in loadWholeBudget(). They differ between the
        // calls: packet 3 is the labour here but the observation in GetGeral().
        itens = packetAt(reply, 0);
        totalizacao = packetAt(reply, 1);
        opcao = packetAt(reply, 2);
        maoObra = packetAt(reply, 3);
        salao = packetAt(reply, 5);
        obs = packetAt(server.GetGeral(r.filial, r.numero, r.seq), 3);
    }

    const DataSet& header = sets.cdsOrcaFesta;
    r.titulo = fieldText(header, "DSTITUORCEVE");
    r.cdTipoEvento = fieldText(header, "CDTIPOEVENTO");
    r.nmTipoEvento = fieldText(header, "NMTIPOEVENTO");
    r.cdTpServ = fieldText(header, "CDTPSERVEVEN");
    r.nmTpServ = fieldText(header, "NMTPSERVEVEN");
    r.cdTipoReceb = fieldText(header, "CDTPRECEOREV");
    r.nmTipoReceb = fieldText(header, "NMTPRECEOREV");
    r.cdPrecoBase = fieldText(header, "CDPRECOBASE");
    r.dsPrecoBase = fieldText(header, "DSPRECOBASE");
    r.convidados = fieldNumber(header, QStringLiteral("QTCONVORCEVE"));
    r.duracao = hoursText(header.fieldByName(QStringLiteral("QTHREVENTO")).value());

    // The figures as the Itens page shows them: the same sets, work copies and sums.
    sets.cdsItemOrca.setData(itens);
    sets.cdsMaoObra.setData(maoObra);
    sets.cdsSalao.setData(salao);
    const QString key = filtroChaveOrcamento(r.filial, r.numero, r.seq);
    // The work copies must be filled before SomaTotais() and the loops below, which read them and
    // not the sets received.
    refreshWorkCopy(sets.cdsItemOrcaAux, sets.cdsItemOrca, key);
    refreshWorkCopy(sets.cdsMaoObraAux, sets.cdsMaoObra, key);
    sets.cdsSalaoAux.copyFrom(sets.cdsSalao);
    r.totais = SomaTotais(sets.cdsItemOrcaAux, sets.cdsMaoObraAux, sets.cdsSalaoAux,
                          fieldNumber(header, QStringLiteral("VRSALAORCEVE")),
                          fieldNumber(header, QStringLiteral("VRDESCORCEVE")));
    // Group and option totals are taken from the server's packets, while the overall totals above
    // are computed from the work copies.
    r.grupos = sumsOf(totalizacao, "CDGRTOTAPROD");
    r.opcoes = sumsOf(opcao, "NROPCAITOREV");

    const DataSet& li = sets.cdsItemOrcaAux;
    for (int row = 0, n = li.rowCount(); row < n; ++row) {
        ReportLine l;
        l.item = text(li, row, "NRITEMORCEVE");
        l.codigo = text(li, row, "CDARVPROD");
        // The printed code is CDARVPROD; a line without one shows CDPRODUTO instead. Labour lines
        // follow the same rule.
        if (l.codigo.isEmpty())
            l.codigo = text(li, row, "CDPRODUTO");
        l.produto = text(li, row, "NMPRODUTO");
        l.unidade = text(li, row, "SGUNIDADE");
        l.grupo = text(li, row, "CDGRTOTAPROD");
        l.opcao = text(li, row, "NROPCAITOREV");
        l.quantidade = number(li, row, "QTITEMORCEVE");
        l.vrUnitario = number(li, row, "VRITEMORCEVE");
        l.desconto = number(li, row, "VRDESCITOREV");
        l.acrescimo = number(li, row, "VRACREITOREV");
        l.total = number(li, row, "ValorTotal");
        r.itens.append(l);
    }
    // By totalisation group, the common lines before each option's.
    std::stable_sort(r.itens.begin(), r.itens.end(), [](const ReportLine& a, const ReportLine& b) {
        // itemsTable() needs each group in one run, and ignoring case here matches its comparison.
        // An empty option sorts before any other, so (02, none), (01, B), (01, none) becomes (01,
        // none), (01, B), (02, none). Lines equal in both keep their order, the sort being stable.
        if (const int c = a.grupo.compare(b.grupo, Qt::CaseInsensitive); c != 0)
            return c < 0;
        return a.opcao.compare(b.opcao, Qt::CaseInsensitive) < 0;
    });

    const DataSet& mo = sets.cdsMaoObraAux;
    for (int row = 0, n = mo.rowCount(); row < n; ++row) {
        ReportLabour m;
        m.turno = text(mo, row, "NRTURNO");
        m.dsTurno = text(mo, row, "DSTURNO");
        m.codigo = text(mo, row, "CDARVPROD");
        if (m.codigo.isEmpty())
            m.codigo = text(mo, row, "CDPRODUTO");
        m.nome = text(mo, row, "NMPRODUTO");
        m.quantidade = number(mo, row, "QTPRODMOBRA");
        m.vrCobrado = number(mo, row, "VRCOBRMOBRA");
        // Unlike an item's total, which is read from the set, this one is worked out here and
        // rounded once, after multiplying: 12.34 charged for a quantity of 1.3 is 16.042 and
        // prints as 16.04.
        m.total = cents(static_cast<long double>(m.vrCobrado) * m.quantidade);
        r.maoObra.append(m);
    }
    // Brings each shift's lines together for labourTable(); within a shift they keep the order of
    // the work copy.
    std::stable_sort(r.maoObra.begin(), r.maoObra.end(),
                     [](const ReportLabour& a, const ReportLabour& b) { return a.turno < b.turno; });

    const DataSet& sa = sets.cdsSalaoAux;
    // The values follow the order of ReportHall's members: code, name, amount.
    for (int row = 0, n = sa.rowCount(); row < n; ++row)
        r.saloes.append({text(sa, row, "CDSALAOEVEN"), text(sa, row, "NMSALAOEVEN"),
                         number(sa, row, "VRCOBRSALAO")});

    // Comes after the figures and adds names only, so a lookup that fails changes no amount.
    addLookupNames(r);
    const int txt = obs.indexOf(QStringLiteral("TXOBSEXTOREV"));
    // Without the column or a row the observation stays empty and its section is not printed. The
    // stored bytes are read as UTF-8.
    if (txt >= 0 && !obs.rows.isEmpty())
        r.observacao = QString::fromUtf8(obs.rows.first().value(txt).toByteArray());
    return r;
}

// The whole export runs inside guard(), whose result is returned.
bool exportBudgetPdf(const QString& file, const QString& filial, const QString& numero) {
    return eventos::client::guard([&] {
        eventos::client::TNetConnection net;
        net.ServerName = eventos::contracts::kServerModule;
        net.ThrowException = false;
        // The session's servers, as the screen connects: with a list, one
        // that cannot be reached hands the call to the next.
        net.BeforeConnect = [](eventos::client::TNetConnection& c) {
            // Assigned before open(), so the address is asked of the session when the connection
            // is made.
            c.Host = eventos::client::WebURL();
            c.Port = eventos::client::WebPort();
            c.Servers = eventos::client::WebServers();
        };
        net.open();
        eventos::contracts::LancPadraoServer server(net);
        // The budget is fetched completely before the file is opened, so an unknown number leaves
        // an existing file as it was.
        const BudgetReport budget = fetchBudgetReport(server, filial, numero);
        QString error;
        // Turns a false result into the same kind of error as a budget that is not found, so both
        // leave through guard().
        if (!writeBudgetPdf(budget, file, &error))
            eventos::client::MensErro(error);
    });
}

} // namespace eventos::screen::report
