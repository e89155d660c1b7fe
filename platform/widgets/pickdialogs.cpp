/*
 * Builds three modal-style dialogs over a data set: one picks a single row, one marks several rows
 * and returns their codes, and one searches a field for text. The two pick dialogs show the set
 * through a read-only grid model; the single picker only records the chosen row number and leaves
 * the set's position alone, whereas the finder moves the set itself. Key presses in the grids go
 * through event filters, so Enter, Space and typed letters act on the dialog instead of on the
 * focused widget. In each constructor the model gets its data source before the grid is made,
 * because column widths are measured from the model.
 */
#include "platform/widgets/pickdialogs.h"

#include "platform/client/abort.h"
#include "platform/widgets/dbgrid.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace eventos::widgets {

using eventos::dataset::DataSet;
using eventos::dataset::DataSource;

// Splits at the first bar only: "Clientes|Nenhum cliente" gives the caption "Clientes" and the
// message "Nenhum cliente", and a further bar stays in the message. "Clientes|" falls back to the
// default message. The caption may come back empty, as for "|Nada", so both callers supply their
// own default for it.
std::pair<QString, QString> splitPickTitle(const QString& title) {
    const int bar = title.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {title, QStringLiteral("Não há registros.")};
    QString empty = title.mid(bar + 1).trimmed();
    if (empty.isEmpty())
        empty = QStringLiteral("Não há registros.");
    return {title.left(bar).trimmed(), empty};
}

namespace {

// The model must already be attached to its data source: the widths are computed here, once, from
// the columns it has at this moment.
QTableView* makeGrid(QWidget* parent, DataSetModel* model) {
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Tab leaves the grid for the next control instead of walking from cell to cell.
    grid->setTabKeyNavigation(false);
    const auto& cols = model->columns();
    for (int i = 0; i < cols.size(); ++i)
        grid->setColumnWidth(i, fittedColumnWidth(*grid, *model, i));
    return grid;
}

// Shift is not among the refused modifiers, so capitals count as typing, while Ctrl, Alt and Meta
// combinations remain available as shortcuts. Keys that yield no text, such as the arrows, are not
// printable.
bool isPrintable(const QKeyEvent* e) {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

} // namespace

// --- PickDialog --------------------------------------------------------------------

PickDialog::PickDialog(DataSource* source, const QString& title, QWidget* parent)
    : QDialog(parent), source_(source) {
    setObjectName(QStringLiteral("frmPesquisa"));
    const auto [caption, emptyText] = splitPickTitle(title);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Pesquisa") : caption);
    model_ = new DataSetModel(this);
    model_->setReadOnly(true);
    model_->setDataSource(source);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* lbl = new QLabel(QStringLiteral("&Procurar:"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("edtProcura"));
    lbl->setBuddy(search_);
    top->addWidget(lbl);
    top->addWidget(search_, 1);
    layout->addLayout(top);

    stack_ = new QStackedWidget(this);
    grid_ = makeGrid(stack_, model_);
    grid_->setObjectName(QStringLiteral("dbgPesquisa"));
    empty_ = new QLabel(emptyText, stack_);
    empty_->setObjectName(QStringLiteral("lblVazio"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    stack_->addWidget(grid_);
    stack_->addWidget(empty_);
    layout->addWidget(stack_, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PickDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PickDialog::reject);

    DataSet* set = model_->dataSet();
    // A missing or closed set is treated like one without records: the message replaces the grid,
    // and both the search box and OK are disabled.
    const bool empty = !set || !set->active() || set->isEmpty();
    stack_->setCurrentWidget(empty ? static_cast<QWidget*>(empty_) : grid_);
    search_->setEnabled(!empty);
    ok->setEnabled(!empty);
    if (!empty) {
        // Start on the set's current record.
        const int row = std::max(0, set->recNo());
        grid_->setCurrentIndex(model_->index(row, 0));
        grid_->selectRow(row);
    }
    // textEdited fires for the user's typing but not for clear(), so changing the search column
    // does not start a search.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& t) { incrementalSearch(t); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { setSearchColumn(section); });
    connect(grid_, &QTableView::doubleClicked, this, [this] { accept(); });
    search_->installEventFilter(this);
    grid_->installEventFilter(this);
    int width = 40;
    for (int i = 0; i < model_->columnCount(); ++i)
        width += grid_->columnWidth(i);
    // The width follows the columns within limits: columns of 100 and 120 pixels give 40 + 220 =
    // 260, which is raised to 360, and a very wide set stops at 900.
    resize(std::clamp(width, 360, 900), 380);
    (empty ? static_cast<QWidget*>(buttons) : grid_)->setFocus();
}

bool PickDialog::isShowingEmpty() const {
    return stack_->currentWidget() == empty_;
}

// Reached by clicking a column header. The old text is dropped because it was typed for another
// column; the current row stays where it is.
void PickDialog::setSearchColumn(int column) {
    if (column < 0 || column >= model_->columnCount())
        return;
    searchColumn_ = column;
    search_->clear();
}

int PickDialog::selectedRow() const {
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Selects the first row having a cell that starts with the text, ignoring case. Empty text counts
// as found and leaves the selection alone; a miss returns false and also leaves it alone.
bool PickDialog::incrementalSearch(const QString& text) {
    if (text.isEmpty())
        return true;
    // The chosen column first; a text that starts none of its cells (a name
    // typed while the codes are searched) is looked for in the other columns.
    QList<int> columns{searchColumn_};
    // With three columns and column 1 chosen, the order becomes 1, 0, 2.
    for (int c = 0; c < model_->columnCount(); ++c)
        if (c != searchColumn_)
            columns.append(c);
    // A whole column is scanned before the next one is tried, so a match far down the chosen
    // column wins over a match in the first row of another.
    for (const int column : columns) {
        for (int r = 0; r < model_->rowCount(); ++r) {
            const QString cell = model_->index(r, column).data().toString().trimmed();
            if (cell.startsWith(text, Qt::CaseInsensitive)) {
                // selectedRow() reads the current index, so it has to move together with the
                // highlighted row.
                grid_->setCurrentIndex(model_->index(r, column));
                grid_->selectRow(r);
                return true;
            }
        }
    }
    return false;
}

// OK, Enter and a double click all end here. Without a current row the call does nothing and the
// dialog stays open; pickedRow_ is written only on success, before the dialog closes.
void PickDialog::accept() {
    DataSet* set = model_->dataSet();
    const int row = selectedRow();
    if (isShowingEmpty() || !set || row < 0)
        return;
    pickedRow_ = row;
    QDialog::accept();
}

// Watches both the search box and the grid. Returning true consumes the key, so Enter does not
// also press a default button.
bool PickDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* ke = static_cast<QKeyEvent*>(event);
    switch (ke->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (watched == search_) {
            // The search box keeps the focus while the list moves. The resent event passes through
            // this filter again, now with the grid as watched, and falls through to the grid's own
            // handling.
            QCoreApplication::sendEvent(grid_, event);
            return true;
        }
        break;
    default:
        break;
    }
    // Backspace is tested separately because its text is a control character, which isPrintable
    // rejects.
    if (watched == grid_ && (isPrintable(ke) || ke->key() == Qt::Key_Backspace)) {
        // Typing in the list goes on with the search text.
        search_->setFocus();
        // The first key is not lost when the focus moves: the search box receives it, which emits
        // textEdited and runs the incremental search.
        QCoreApplication::sendEvent(search_, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- ListPickDialog ------------------------------------------------------------------

ListPickDialog::ListPickDialog(DataSet* set, const QString& title, const QString& codeField,
                               const QString& preselected, QWidget* parent)
    : QDialog(parent), source_(set), codeField_(codeField) {
    setObjectName(QStringLiteral("frmPesquisaLista"));
    const auto [caption, emptyText] = splitPickTitle(title);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Pesquisa") : caption);
    model_ = new DataSetModel(this);
    model_->setReadOnly(true);
    model_->setDataSource(&source_);
    model_->setCheckable(true);

    auto* layout = new QVBoxLayout(this);
    grid_ = makeGrid(this, model_);
    grid_->setObjectName(QStringLiteral("dbgPesquisaLista"));
    layout->addWidget(grid_, 1);
    auto* marks = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("&Marcar todos"), this);
    auto* none = new QPushButton(QStringLiteral("&Desmarcar todos"), this);
    marks->addWidget(all);
    marks->addWidget(none);
    marks->addStretch(1);
    layout->addLayout(marks);
    connect(all, &QPushButton::clicked, this, [this] { setAllChecked(true); });
    connect(none, &QPushButton::clicked, this, [this] { setAllChecked(false); });
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ListPickDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ListPickDialog::reject);

    // "3, 7,,12" yields 3, 7 and 12: empty parts are skipped and blanks trimmed.
    QStringList wanted;
    for (const QString& c : preselected.split(QLatin1Char(','), Qt::SkipEmptyParts))
        wanted << c.trimmed();
    // Codes must match in full, apart from case, so "7" does not mark "07". A preselected code
    // that no row carries marks nothing and is therefore absent from joinedCodes().
    if (set && set->active()) {
        if (auto* f = set->findField(codeField)) {
            for (int r = 0; r < model_->rowCount(); ++r) {
                const QString code = set->valueAt(r, f->index()).toString().trimmed();
                if (wanted.contains(code, Qt::CaseInsensitive))
                    model_->setChecked(r, true);
            }
        }
    }
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, 0));
    grid_->installEventFilter(this);
    resize(480, 380);
    grid_->setFocus();
}

// Reads the codes back from the marked rows, in the same comma-separated form that the constructor
// takes as preselected. The result is empty when nothing is marked, and also when the set or the
// code field is missing.
QString ListPickDialog::joinedCodes() const {
    DataSet* set = model_->dataSet();
    auto* f = set ? set->findField(codeField_) : nullptr;
    if (!f)
        return {};
    QStringList codes;
    for (int r : model_->checkedRows())
        codes << set->valueAt(r, f->index()).toString().trimmed();
    return codes.join(QLatin1Char(','));
}

void ListPickDialog::setAllChecked(bool on) {
    for (int r = 0; r < model_->rowCount(); ++r)
        model_->setChecked(r, on);
}

// Space flips the mark of the current row and Enter accepts the dialog; both are consumed so that
// the grid does not handle them as well.
bool ListPickDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Space) {
            const int r = grid_->currentIndex().row();
            model_->setChecked(r, !model_->isChecked(r));
            return true;
        }
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- FindDialog ---------------------------------------------------------------------

FindDialog::FindDialog(DataSet* set, QWidget* parent) : QDialog(parent), set_(set) {
    setObjectName(QStringLiteral("frmProcura"));
    setWindowTitle(QStringLiteral("Procurar"));
    auto* layout = new QVBoxLayout(this);
    auto* row1 = new QHBoxLayout;
    auto* lblCampo = new QLabel(QStringLiteral("&Campo:"), this);
    columns_ = new QComboBox(this);
    columns_->setObjectName(QStringLiteral("cbxCampo"));
    lblCampo->setBuddy(columns_);
    row1->addWidget(lblCampo);
    row1->addWidget(columns_, 1);
    layout->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    auto* lblTexto = new QLabel(QStringLiteral("&Texto:"), this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("edtTexto"));
    lblTexto->setBuddy(text_);
    row2->addWidget(lblTexto);
    row2->addWidget(text_, 1);
    layout->addLayout(row2);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblSituacao"));
    layout->addWidget(status_);
    auto* buttons = new QDialogButtonBox(this);
    // ActionRole keeps the button box from accepting the dialog on a click; the handler below
    // closes it only after a match. As the default button it also answers Enter in the text box.
    auto* find = buttons->addButton(QStringLiteral("&Procurar"), QDialogButtonBox::ActionRole);
    find->setDefault(true);
    auto* close = buttons->addButton(QStringLiteral("&Fechar"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(find, &QPushButton::clicked, this, [this] {
        // Moving may post a record whose checks fail: never let that cross
        // the dialog's event loop.
        bool found = false;
        // If findNext is interrupted by an exception, found is still false and the dialog stays
        // open.
        eventos::client::guard([&] { found = findNext(); });
        if (found)
            accept();
    });
    connect(close, &QPushButton::clicked, this, &FindDialog::reject);
    // fieldIndexes_ runs parallel to the combo box entries, since skipped fields make the two
    // numberings differ. With field 1 hidden, entries 0 and 1 stand for fields 0 and 2. Add to
    // both or to neither.
    if (set_) {
        const auto& defs = set_->fieldDefs();
        for (int i = 0; i < defs.size(); ++i) {
            if (defs[i].hidden || defs[i].type == eventos::dataset::FieldType::Blob)
                continue;
            columns_->addItem(defs[i].label.isEmpty() ? defs[i].name : defs[i].label);
            fieldIndexes_ << i;
        }
    }
    text_->setFocus();
    resize(380, 150);
}

// Looks for the text anywhere in the displayed value, ignoring case, and moves the set to the
// match. Failures are reported in the status label, which is cleared at each attempt.
bool FindDialog::findNext() {
    status_->clear();
    const QString text = text_->text().trimmed();
    // Leaving here on an empty set also keeps the modulo below from dividing by zero.
    if (!set_ || !set_->active() || set_->isEmpty() || columns_->currentIndex() < 0) {
        status_->setText(QStringLiteral("Não há registros para procurar."));
        return false;
    }
    if (text.isEmpty()) {
        status_->setText(QStringLiteral("Informe o texto a procurar."));
        text_->setFocus();
        return false;
    }
    const int field = fieldIndexes_.at(columns_->currentIndex());
    const int rows = set_->recordCount();
    const int start = std::max(0, set_->recNo());
    // Starts after the current record and wraps round, so repeating a search advances to the next
    // match. With 5 rows and the set on row 3 the order is 4, 0, 1, 2, 3; the current record comes
    // last and is found again if it is the only match.
    for (int k = 1; k <= rows; ++k) {
        const int r = (start + k) % rows;
        if (set_->displayTextAt(r, field).contains(text, Qt::CaseInsensitive)) {
            set_->moveTo(r);
            return true;
        }
    }
    status_->setText(QStringLiteral("Nenhum registro encontrado."));
    return false;
}

} // namespace eventos::widgets
