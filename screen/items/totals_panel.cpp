// The totals panel of the Itens page and the sums behind it.
#include "platform/client/helpers.h"
#include "screen/items/totals.h"
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

using eventos::client::RoundDec;
using eventos::dataset::DataSet;

namespace {

// Sums the work copies into the four figures of the totals panel and builds the filter that holds
// a copy to one budget. VrTotalMaoObra is the full path: it clears the boxes, remakes the item and
// labour copies and lets MostraTotais sum and show them. MostraTotais alone reads the copies as
// they stand, so whoever changes lines must refresh the matching copy first. The hall copy is read
// here but not remade.
double number(const QVariant& v) {
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

// Applied line by line, so three lines of 10.004 add up to 30.00, not 30.01.
double cents(long double x) {
    return static_cast<double>(RoundDec(x, 2));
}

} // namespace

QString filtroChaveOrcamento(const QString& filial, const QString& nrOrcamento,
                             const QString& nrSeq) {
    return QStringLiteral("CDFILIAL = ") + DataSet::quoted(filial) +
           QStringLiteral(" AND NRORCAEVENTO = ") + DataSet::quoted(nrOrcamento) +
           QStringLiteral(" AND NRSEQORCAEVE = ") + DataSet::quoted(nrSeq);
}

QString filtroOrcamentoCorrente(const DataSet& header) {
    return filtroChaveOrcamento(unit().stFilial, fieldText(header, QStringLiteral("NRORCAEVENTO")),
                                fieldText(header, QStringLiteral("NRSEQORCAEVE")));
}

void refreshWorkCopy(DataSet& copy, const DataSet& source, const QString& filter) {
    // The filter is in place before the records arrive: one pass over them
    // keeps the budget's lines, instead of one without the filter and another
    // with it.
    copy.setFilter(filter);
    copy.setFiltered(true);
    copy.copyFrom(source);
}

BudgetTotals SomaTotais(const DataSet& itemOrcaAux, const DataSet& maoObraAux,
                        const DataSet& salaoAux, double vrSalaoOrcamento, double vrDescOrcamento) {
    BudgetTotals t;
    // An inactive copy counts as 0; the test comes before the field is looked up in it.
    if (itemOrcaAux.active()) {
        const int total = itemOrcaAux.fieldByName(QStringLiteral("ValorTotal")).index();
        for (int row = 0, n = itemOrcaAux.rowCount(); row < n; ++row)
            t.itens = cents(number(itemOrcaAux.valueAt(row, total))) + t.itens;
    }
    if (maoObraAux.active()) {
        const int vr = maoObraAux.fieldByName(QStringLiteral("VRCOBRMOBRA")).index();
        const int qt = maoObraAux.fieldByName(QStringLiteral("QTPRODMOBRA")).index();
        // The product is rounded, not its factors: 3 at 1.234 is 3.702 and counts 3.70.
        for (int row = 0, n = maoObraAux.rowCount(); row < n; ++row)
            t.maoObra =
                cents(number(maoObraAux.valueAt(row, vr)) * number(maoObraAux.valueAt(row, qt))) +
                t.maoObra;
    }
    // No hall line leaves the aggregate without value: no hall total.
    t.salao = number(salaoAux.aggregateValue(QStringLiteral("TOTALSALAO")));
    const double desconto = cents(vrDescOrcamento);
    t.liquido = vrSalaoOrcamento + (t.salao + t.itens + t.maoObra) - desconto;
    return t;
}

void ItemsPart::clearTotals() {
    for (widgets::TNumberEdit* e : {nedTotalItem, nedVrMaoObra, nedTotLiq, nedTotSalao})
        e->SetNumber(0);
}

void ItemsPart::VrTotalMaoObra() {
    // Cleared first, so a failure while the copies are remade leaves zeros instead of the previous
    // figures.
    clearTotals();
    refreshWorkCopy(cdsItemOrcaAux, cdsItemOrca, filtroOrcamentoCorrente(S.cdsOrcaFesta));
    S.labour().cdsMaoObraAfterPost();
    MostraTotais();
}

void ItemsPart::MostraTotais() {
    const DataSet& header = S.cdsOrcaFesta;
    const BudgetTotals t =
        SomaTotais(cdsItemOrcaAux, S.labour().cdsMaoObraAux, S.halls().cdsSalaoAux,
                   fieldNumber(header, QStringLiteral("VRSALAORCEVE")),
                   fieldNumber(header, QStringLiteral("VRDESCORCEVE")));
    nedTotalItem->SetNumber(t.itens);
    nedVrMaoObra->SetNumber(t.maoObra);
    nedTotSalao->SetNumber(t.salao);
    nedTotLiq->SetNumber(t.liquido);
}

} // namespace eventos::screen
