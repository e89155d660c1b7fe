// TfrmLancPadrao: the labour work copy and the totals panel of the Itens page.
#include "platform/client/helpers.h"
#include "screen/labour/totals.h"
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

using eventos::client::RoundDec;
using eventos::dataset::DataSet;

namespace {

// An invalid or null value counts as 0, so a line with an empty price or quantity adds nothing to
// a sum.
double number(const QVariant& v) {
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

double cents(long double x) {
    return static_cast<double>(RoundDec(x, 2));
}

// A field of the current header record; 0 when there is none.
double headerNumber(const DataSet& header, const char* field) {
    // An empty set that is being edited still counts as having a record: a first header being
    // typed is read, not taken for 0.
    if (!header.active() || (header.isEmpty() && !header.isEditing()))
        return 0;
    const auto& f = header.fieldByName(QString::fromLatin1(field));
    return f.isNull() ? 0.0 : f.asFloat();
}

QString headerText(const DataSet& header, const char* field) {
    if (!header.active() || (header.isEmpty() && !header.isEditing()))
        return QString();
    return header.fieldByName(QString::fromLatin1(field)).asString();
}

// Copy, then restrict to the budget on screen.
void refreshWorkCopy(DataSet& copy, const DataSet& source, const QString& filter) {
    // The old filter comes off before the copy and the new one goes on after it, so the key of the
    // budget shown before never applies to the fresh rows.
    copy.setFiltered(false);
    copy.copyFrom(source);
    copy.setFilter(filter);
    copy.setFiltered(true);
}

} // namespace

QString filtroChaveOrcamento(const QString& filial, const QString& nrOrcamento,
                             const QString& nrSeq) {
    return QStringLiteral("CDFILIAL = ") + DataSet::quoted(filial) +
           QStringLiteral(" AND NRORCAEVENTO = ") + DataSet::quoted(nrOrcamento) +
           QStringLiteral(" AND NRSEQORCAEVE = ") + DataSet::quoted(nrSeq);
}

// Works on the sets exactly as passed in, so the caller must have refreshed and filtered them
// first; an inactive item or labour set is skipped.
BudgetTotals SomaTotais(const DataSet& itemOrcaAux, const DataSet& maoObraAux,
                        const DataSet& salaoAux, double vrSalaoOrcamento, double vrDescOrcamento) {
    BudgetTotals t;
    if (itemOrcaAux.active()) {
        const int total = itemOrcaAux.fieldByName(QStringLiteral("ValorTotal")).index();
        for (int row = 0, n = itemOrcaAux.rowCount(); row < n; ++row)
            t.itens = cents(number(itemOrcaAux.valueAt(row, total))) + t.itens;
    }
    if (maoObraAux.active()) {
        const int vr = maoObraAux.fieldByName(QStringLiteral("VRCOBRMOBRA")).index();
        const int qt = maoObraAux.fieldByName(QStringLiteral("QTPRODMOBRA")).index();
        // Each line is rounded before it is added: 3 at 10.333 gives 30.999, counted as 31.00, so
        // two such lines make 62.00 and not 61.998.
        for (int row = 0, n = maoObraAux.rowCount(); row < n; ++row)
            t.maoObra =
                cents(number(maoObraAux.valueAt(row, vr)) * number(maoObraAux.valueAt(row, qt))) +
                t.maoObra;
    }
    // No hall line leaves the aggregate without value: no hall total.
    t.salao = number(salaoAux.aggregateValue(QStringLiteral("TOTALSALAO")));
    const double desconto = cents(vrDescOrcamento);
    // The header's hall value and the sum of the hall lines both count: 500 + (200 + 1000 + 300) -
    // 100 gives 1900. Nothing stops the result going below zero when the discount is larger.
    t.liquido = vrSalaoOrcamento + (t.salao + t.itens + t.maoObra) - desconto;
    return t;
}

void TfrmLancPadrao::cdsMaoObraAfterPost() {
    const DataSet& header = sets.cdsOrcaFesta;
    refreshWorkCopy(sets.cdsMaoObraAux, sets.cdsMaoObra,
                    filtroChaveOrcamento(unit().stFilial, headerText(header, "NRORCAEVENTO"),
                                         headerText(header, "NRSEQORCAEVE")));
}

void TfrmLancPadrao::VrTotalMaoObra() {
    // Zeroed first, so a refresh that throws does not leave the previous totals on the panel.
    for (TNumberEdit* e : {nedTotalItem, nedVrMaoObra, nedTotLiq, nedTotSalao})
        e->SetNumber(0);
    const DataSet& header = sets.cdsOrcaFesta;
    refreshWorkCopy(sets.cdsItemOrcaAux, sets.cdsItemOrca,
                    filtroChaveOrcamento(unit().stFilial, headerText(header, "NRORCAEVENTO"),
                                         headerText(header, "NRSEQORCAEVE")));
    // Must run before the sum, which reads the labour copy and not cdsMaoObra. The hall copy is
    // not refreshed here and is summed as it stands.
    cdsMaoObraAfterPost();
    const BudgetTotals t =
        SomaTotais(sets.cdsItemOrcaAux, sets.cdsMaoObraAux, sets.cdsSalaoAux,
                   headerNumber(header, "VRSALAORCEVE"), headerNumber(header, "VRDESCORCEVE"));
    nedTotalItem->SetNumber(t.itens);
    nedVrMaoObra->SetNumber(t.maoObra);
    nedTotSalao->SetNumber(t.salao);
    nedTotLiq->SetNumber(t.liquido);
}

} // namespace eventos::screen
