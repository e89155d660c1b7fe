// The items part: the work copy of the budget's lines kept in step with every
// posted line, and the sums over it.
#include "screen/items/items_part.h"
#include "screen/items/totals.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <utility>

namespace eventos::screen {

using eventos::dataset::DataSet;
using eventos::dataset::DataSetError;

namespace {
const QString kNrItem = QStringLiteral("NRITEMORCEVE");
} // namespace

void ItemsPart::refreshItemsWorkCopy() {
    DataSet& aux = cdsItemOrcaAux;
    copyInStep_ = false;
    copyFilter_ = filtroOrcamentoCorrente(S.cdsOrcaFesta);
    // The line total is computed by both sets the same way (ItemSets): the
    // copy takes the lines' own instead of computing it again. The filter is
    // in place before the records arrive (the same budget's filter is kept:
    // setting it again would pass over the old records once more).
    if (!aux.filtered() || aux.filter() != copyFilter_) {
        aux.setFilter(copyFilter_);
        aux.setFiltered(true);
    }
    aux.copyFrom(cdsItemOrca, /*takeCalculated=*/true);
    sums_.rebuild(aux);
    rows_.clear();
    const int nr = aux.fieldByName(kNrItem).index();
    const int n = aux.rowCount();
    rows_.reserve(n);
    bool unique = true;
    for (int row = 0; row < n && unique; ++row) {
        const qsizetype before = rows_.size();
        rows_.insert(aux.storedValueAt(row, nr).toString(), row);
        unique = rows_.size() > before;
    }
    copyRevision_ = aux.revision();
    // Lines that share a number cannot be told apart: such a copy is made again.
    copyInStep_ = unique;
}

bool ItemsPart::sumsCurrent() const {
    const DataSet& aux = cdsItemOrcaAux;
    return copyInStep_ && aux.active() && !aux.isEditing() && aux.revision() == copyRevision_ &&
           aux.filtered() && aux.filter() == copyFilter_ && aux.indexFieldNames().isEmpty();
}

bool ItemsPart::stepWorkCopy(const PostedLine& posted) {
    DataSet& linhas = cdsItemOrca;
    DataSet& aux = cdsItemOrcaAux;
    // Only this one post changed the lines since the copy was made, and the
    // copy still holds the budget on screen as it was made.
    if (!posted.armed || linhas.revision() != posted.revision + 1 || linhas.filtered() ||
        !sumsCurrent() || copyFilter_ != filtroOrcamentoCorrente(S.cdsOrcaFesta))
        return false;
    const QString key = fieldText(linhas, "NRITEMORCEVE");
    int row = -1;
    if (!posted.insert) {
        const auto it = rows_.constFind(posted.key);
        if (it == rows_.cend())
            return false; // not a line of the copy
        row = it.value();
    }
    if ((posted.insert || key != posted.key) && rows_.contains(key))
        return false;

    LineSums sums = sums_;
    const LineSums::Columns columns(aux);
    if (row >= 0 && !sums.remove(LineSums::lineAt(aux, columns, row)))
        return false;
    const int before = aux.recordCount();
    try {
        if (row >= 0) {
            aux.moveTo(row);
            aux.edit();
        } else {
            aux.append();
        }
        for (int i = 0, n = aux.fieldCount(); i < n; ++i) {
            dataset::Field& to = aux.field(i);
            if (to.kind() != dataset::FieldKind::Data)
                continue;
            const dataset::Field* from = linhas.findField(to.name());
            if (from && from->kind() == dataset::FieldKind::Data)
                to.setValue(from->value());
        }
        aux.post();
    } catch (const DataSetError&) {
        if (aux.isEditing())
            aux.cancel();
        copyInStep_ = false;
        return false;
    }
    const int at = row >= 0 ? row : before;
    // The line left the budget (the copy's filter): the copy is made again.
    if (aux.recordCount() != before + (row < 0 ? 1 : 0) || aux.recNo() != at)
        return false;
    if (!sums.add(LineSums::lineAt(aux, columns, at)))
        return false;
    sums_ = sums;
    if (!posted.insert)
        rows_.remove(posted.key);
    rows_.insert(key, at);
    copyRevision_ = aux.revision();
    return true;
}

void ItemsPart::linePosted() {
    const PostedLine posted = std::exchange(posted_, PostedLine{});
    if (stepWorkCopy(posted))
        sums_.write(cdsTotalizacao, cdsOpcao);
    else
        RefazTotais();
    // The totals panel under the grid keeps its own triggers (a load, a move
    // to another budget, a deleted line) besides every posted line.
    MostraTotais();
}

} // namespace eventos::screen
