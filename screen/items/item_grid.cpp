// The items part: how the item grid draws its cells and which keys it takes.
#include "platform/client/abort.h"
#include "platform/client/editmask.h"
#include "platform/client/helpers.h"
#include "platform/client/session.h"
#include "screen/items/decimal_comma.h"
#include "screen/items/item_fields.h"
#include "screen/items/items_part.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QKeyEvent>

namespace eventos::screen {

using namespace item_fields;

using eventos::client::SilentAbort;
using eventos::dataset::DataSet;
using eventos::dataset::Field;
using eventos::dataset::FieldType;
using eventos::widgets::ColumnDef;

namespace {

// Columns whose numbers stand to the right of their cell.
const QStringList& rightColumns() {
    static const QStringList columns{QStringLiteral("QTITEMORCEVE"), QStringLiteral("QTADICORCEVE"),
                                     QStringLiteral("VRITEMORCEVE"), QStringLiteral("VRDESCITOREV"),
                                     QStringLiteral("VRACREITOREV"), QStringLiteral("ValorTotal")};
    return columns;
}

// Service lines read green in every cell but the selected one.
const QColor kServico(0, 128, 0);

} // namespace

void ItemsPart::dbgItensOrcaDrawColumnCell(int row, const ColumnDef& column,
                                           QStyleOptionViewItem& option) {
    DataSet& linhas = cdsItemOrca;
    Field* f = linhas.findField(column.fieldName);
    if (!f)
        return;
    const bool servico = linhas.valueAt(row, fTipo_).toString() == QLatin1String("S");
    // The two palettes are made once per palette of the grid, not per cell.
    if (option.palette.cacheKey() != paletteKey_) {
        paletteKey_ = option.palette.cacheKey();
        paletteLinha_ = option.palette;
        paletteLinha_.setColor(QPalette::Text, Qt::black);
        paletteServico_ = option.palette;
        paletteServico_.setColor(QPalette::Text, kServico);
    }
    option.backgroundBrush = option.palette.brush(QPalette::ToolTipBase);
    option.palette = servico ? paletteServico_ : paletteLinha_;

    // The edit text rather than the display text: "0.00" without thousands dots.
    const QVariant value = linhas.valueAt(row, f->index());
    QString text;
    if (sameText(column.fieldName, kCDSUBGRPRODREL)) {
        text = row == dbgItensOrca->dataModel()->currentRow()
                   ? f->displayText()
                   : linhas.valueAt(row, fNomeGrupo_).toString();
    } else if (f->type() == FieldType::Float) {
        const QString mask =
            f->def().editFormat.isEmpty() ? f->def().displayFormat : f->def().editFormat;
        text = value.isValid() ? eventos::client::formatNumber(value.toDouble(), mask) : QString();
    } else if (sameText(column.fieldName, kCDARVPROD)) {
        // The code as its picture shows it: "1010001" reads "1.01.0001".
        text = eventos::client::FormatMaskText(eventos::client::DBPict(0), value.toString());
    } else {
        text = value.toString();
    }
    option.text = text;
    const bool right = rightColumns().contains(column.fieldName, Qt::CaseInsensitive);
    option.displayAlignment = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

bool ItemsPart::dbgItensOrcaKeyDown(QKeyEvent* event) {
    // Lines leave the budget only through the screen's delete command.
    return event->key() == Qt::Key_Delete && !dbgItensOrca->isCellEditing();
}

bool ItemsPart::dbgItensOrcaKeyPress(QKeyEvent* event) {
    if (dbgItensOrcaKeyDown(event))
        return true;
    const QString column = dbgItensOrca->selectedField();
    if (numberColumns().contains(column, Qt::CaseInsensitive)) {
        try {
            if (Vd_Virgula(*dbgItensOrca, column, event))
                return true;
        } catch (const SilentAbort&) {
            return true; // said why; the key stays out
        }
    }
    const QString typed = event->text();
    if (typed.size() != 1)
        return false;
    const DataSet* header = S.dtsPadrao->dataSet();
    // No exponents in numbers nor codes; totalisation codes may hold an "E".
    if ((typed == QLatin1String("e") || typed == QLatin1String("E")) && header &&
        header->active() && !sameText(column, kCDGRTOTAPROD))
        return true;
    return typed == QLatin1String("+") || typed == QLatin1String("-");
}

} // namespace eventos::screen
