/*
 * Shows a modal warning with the caller's message over a grid copied from a record set. RunScreen
 * takes the set's address and the message out of its parameter list, builds the dialog on the
 * stack and blocks in exec until it closes. The constructor does the copying, cell by cell as
 * display text, so nothing reads the set again afterwards. No result is passed back to the caller.
 */
#include "modules/ORE00610/ore00610.h"

#include "platform/dataset/dataset.h"
#include "platform/host/module_abi.h"
#include "platform/widgets/qtui.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace eventos::modules {

using eventos::dataset::DataSet;

TfrmSemPreco::TfrmSemPreco(const DataSet* list, const QString& message, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmSemPreco"));
    setWindowTitle(QStringLiteral("Atenção"));
    resize(640, 320);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    lblMensagem = new QLabel(message, this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setWordWrap(true);
    lblMensagem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(lblMensagem, 1);

    grdLista = new QTableWidget(this);
    grdLista->setObjectName(QStringLiteral("grdLista"));
    grdLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLista->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLista->verticalHeader()->hide();
    QFont bold = grdLista->horizontalHeader()->font();
    bold.setBold(true);
    grdLista->horizontalHeader()->setFont(bold);
    grdLista->horizontalHeader()->setStretchLastSection(true);

    // A snapshot: the caller empties the list as soon as this screen returns,
    // and nothing changes it while the dialog is modal.
    if (list && list->active()) {
        // Maps each grid column to its field index, since hidden fields leave gaps: with field 0
        // hidden and fields 1 and 2 visible, columns is {1, 2} and grid column 0 shows field 1.
        QList<int> columns;
        QStringList titles;
        for (int i = 0; i < list->fieldCount(); ++i) {
            const auto& def = list->field(i).def();
            if (def.hidden)
                continue;
            columns << i;
            titles << (def.label.isEmpty() ? def.name : def.label);
        }
        // The counts are set before labels and items go in, because QTableWidget places neither
        // outside its current size.
        grdLista->setColumnCount(int(columns.size()));
        grdLista->setHorizontalHeaderLabels(titles);
        const int rows = list->rowCount();
        grdLista->setRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns.size(); ++c)
                grdLista->setItem(r, c, new QTableWidgetItem(list->displayTextAt(r, columns[c])));
        grdLista->resizeColumnsToContents();
        if (rows > 0)
            grdLista->selectRow(0);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdLista, 1);
    layout->addWidget(buttons);
    // Focus starts in the grid so the arrow keys move through the rows at once; keyPressEvent
    // keeps Enter closing the dialog from there.
    grdLista->setFocus();
}

void TfrmSemPreco::keyPressEvent(QKeyEvent* event) {
    // Enter closes also while the grid has the focus (the grid would move on).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Yields nullptr for an empty list, a non-numeric first element or 0, and the dialog then shows
// the message over an empty grid. Any other number is taken as a DataSet address, so the caller
// must pass a pointer from this same process and keep the set alive while the dialog is built.
const DataSet* TfrmSemPreco::listFromParams(const QVariantList& params) {
    if (params.isEmpty())
        return nullptr;
    bool ok = false;
    const qulonglong address = params.at(0).toULongLong(&ok);
    if (!ok || address == 0)
        return nullptr;
    return reinterpret_cast<const DataSet*>(static_cast<quintptr>(address));
}

} // namespace eventos::modules

extern "C" Q_DECL_EXPORT void RunScreen(const QVariantList* params) {
    static_assert(std::is_same_v<decltype(&RunScreen), RunScreenFn>);
    // A null params counts as an empty list, which gives an empty message and no rows.
    const QVariantList p = params ? *params : QVariantList();
    eventos::modules::TfrmSemPreco dialog(eventos::modules::TfrmSemPreco::listFromParams(p),
                                          p.size() > 1 ? p.at(1).toString() : QString(),
                                          eventos::widgets::QtUi::dialogParent());
    dialog.exec();
}
