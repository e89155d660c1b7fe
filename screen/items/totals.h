#pragma once
// The four totals under the product lines: items, labour, halls and the net
// total of the budget on screen, summed over the work copies.
#include "platform/dataset/dataset.h"

#include <QString>

namespace eventos::screen {

struct BudgetTotals {
    double itens = 0;   // "Total Itens"
    double maoObra = 0; // "Mão de Obra"
    double salao = 0;   // "Salão"
    double liquido = 0; // "Total Líquido"
};

// Sums over the visible records of the copies, rounding every line to cents
// before it is added (two lines of 0,006 count 0,02, not 0,01): the item
// lines' ValorTotal, labour VRCOBRMOBRA x QTPRODMOBRA (empty values count 0),
// the halls' TOTALSALAO (0 without halls). The net total adds the header's
// hall value and takes off its discount rounded to cents; it is not rounded.
BudgetTotals SomaTotais(const eventos::dataset::DataSet& itemOrcaAux,
                        const eventos::dataset::DataSet& maoObraAux,
                        const eventos::dataset::DataSet& salaoAux, double vrSalaoOrcamento,
                        double vrDescOrcamento);
// The same with the item lines already summed, in cents.
BudgetTotals SomaTotais(qint64 itensCents, const eventos::dataset::DataSet& maoObraAux,
                        const eventos::dataset::DataSet& salaoAux, double vrSalaoOrcamento,
                        double vrDescOrcamento);

// The filter that keeps the lines of one budget in a work copy.
QString filtroChaveOrcamento(const QString& filial, const QString& nrOrcamento,
                             const QString& nrSeq);
// The same for the budget of the current header record on the screen's branch.
QString filtroOrcamentoCorrente(const eventos::dataset::DataSet& header);
// A work copy made again from its source, restricted by filter.
void refreshWorkCopy(eventos::dataset::DataSet& copy, const eventos::dataset::DataSet& source,
                     const QString& filter);

} // namespace eventos::screen
