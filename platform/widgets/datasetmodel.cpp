#include "platform/widgets/datasetmodel.h"

#include "platform/client/helpers.h"

#include "platform/client/abort.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

namespace eventos::widgets {

using eventos::dataset::DataSet;
using eventos::dataset::DataSource;
using eventos::dataset::Field;
using eventos::dataset::FieldDef;
using eventos::dataset::FieldType;

// The width counts characters: displayWidth if given, else the size of a text field, else 10. With
// 7-pixel characters, a text field of size 2 is raised to 4 and gives 4*7+12 = 40 pixels; one of
// size 200 is held at 60 and gives 432.
int columnPixelWidth(const FieldDef& def, int averageCharWidth) {
    int chars = def.displayWidth;
    if (chars <= 0)
        chars = (def.type == FieldType::String || def.type == FieldType::Fixed) ? def.size : 10;
    // Titles and padding need room even for one-character codes.
    chars = std::clamp(chars, 4, 60);
    return chars * averageCharWidth + 12;
}

QList<ColumnDef> defaultColumns(const DataSet& set) {
    QList<ColumnDef> columns;
    const QFontMetrics fm(QGuiApplication::font());
    for (const FieldDef& def : set.fieldDefs()) {
        if (def.hidden)
            continue;
        ColumnDef c = ColumnDef::of(def.name, def.label.isEmpty() ? def.name : def.label,
                                    columnPixelWidth(def, fm.averageCharWidth()));
        // Puts the title over the numbers, which data() aligns right for Float fields.
        if (def.type == FieldType::Float)
            c.titleAlignment = Qt::AlignRight | Qt::AlignVCenter;
        columns.append(c);
    }
    return columns;
}

namespace {

// A fresh list rather than QList::fill, which was seen writing past the
// storage of a list that had given up its first rows (Qt 6.4, valgrind).
QList<bool> uncheckedRows(const DataSet& set) {
    // An inactive set counts as having no rows.
    return QList<bool>(set.active() ? set.rowCount() : 0, false);
}

} // namespace

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSet* DataSetModel::dataSet() const {
    return set_;
}

void DataSetModel::setDataSource(DataSource* source) {
    // Without this, a former source could still trigger attach() on this model.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_)
        connect(source_, &DataSource::dataSetChanged, this, [this] { attach(); });
    attach();
}

// Runs again whenever the source changes its set. links_ holds only connections to the set, so
// clearing it leaves the one to the source in place.
void DataSetModel::attach() {
    beginResetModel();
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    set_ = source_ ? source_->dataSet() : nullptr;
    // Columns given by the caller survive a change of set. Default ones are computed only here and
    // in setColumns(), so a plain reset() keeps them as they are.
    if (!explicitColumns_)
        columns_ = set_ ? defaultColumns(*set_) : QList<ColumnDef>{};
    checked_.clear();
    if (set_) {
        links_ << connect(set_, &DataSet::rowsReset, this, [this] { reset(); });
        links_ << connect(set_, &DataSet::rowInserted, this, [this](int row) {
            // The set must already hold exactly one row more than the views know. With 3 known
            // rows, rowInserted(1) and a set of 4 is a plain insertion; a set of 5 means the two
            // are out of step, and only a full reset brings them together. A row equal to the
            // known count is an append and is allowed.
            if (row < 0 || row > checked_.size() || set_->rowCount() != checked_.size() + 1) {
                reset();
                return;
            }
            // Views expect the old row count at beginInsertRows and the new one at endInsertRows,
            // hence the mark is inserted in between. It also keeps the marks of later rows with
            // their records.
            beginInsertRows({}, row, row);
            checked_.insert(row, false);
            endInsertRows();
        });
        links_ << connect(set_, &DataSet::rowRemoved, this, [this](int row) {
            // The mirror of insertion: with 4 known rows, the set must now hold 3. Here the row
            // must be one already known, so an index equal to the count is refused.
            if (row < 0 || row >= checked_.size() || set_->rowCount() != checked_.size() - 1) {
                reset();
                return;
            }
            beginRemoveRows({}, row, row);
            checked_.removeAt(row);
            endRemoveRows();
        });
        links_ << connect(set_, &DataSet::rowChanged, this, [this](int row) {
            // The set may report a row the views have not been told about yet; its insertion will
            // show it.
            if (row < 0 || row >= rowCount())
                return;
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
        // The field name is ignored and the whole row refreshed, which covers cells whose text
        // depends on the changed field.
        links_ << connect(set_, &DataSet::dataChanged, this, [this](const QString&) {
            const int row = currentRow();
            if (row >= 0 && row < rowCount())
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
        links_ << connect(set_, &DataSet::destroyed, this, [this] { attach(); });
        // Filled before endResetModel(), when the views ask for the row count again.
        checked_ = uncheckedRows(*set_);
    }
    endResetModel();
}

// Drops every check mark, because row numbers from before a reset may now mean other records.
void DataSetModel::reset() {
    beginResetModel();
    checked_ = set_ ? uncheckedRows(*set_) : QList<bool>();
    endResetModel();
}

void DataSetModel::setColumns(const QList<ColumnDef>& columns) {
    beginResetModel();
    // An empty list returns the model to the default columns of the set.
    explicitColumns_ = !columns.isEmpty();
    columns_ = explicitColumns_ ? columns : (set_ ? defaultColumns(*set_) : QList<ColumnDef>{});
    endResetModel();
}

int DataSetModel::columnOfField(const QString& fieldName) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field* DataSetModel::fieldAt(int column) const {
    if (!set_ || column < 0 || column >= columns_.size())
        return nullptr;
    // Gives nullptr too when the set has no field of that name, so callers must test the result.
    return set_->findField(columns_[column].fieldName);
}

// A reset makes the views read the flags and check states again. The marks themselves stay, even
// while checking is off.
void DataSetModel::setCheckable(bool on) {
    beginResetModel();
    checkable_ = on;
    endResetModel();
}

void DataSetModel::setChecked(int row, bool on) {
    // An unchanged mark sends no signal.
    if (row < 0 || row >= checked_.size() || checked_[row] == on)
        return;
    checked_[row] = on;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

bool DataSetModel::isChecked(int row) const {
    return row >= 0 && row < checked_.size() && checked_[row];
}

QList<int> DataSetModel::checkedRows() const {
    QList<int> rows;
    for (int i = 0; i < checked_.size(); ++i)
        if (checked_[i])
            rows << i;
    return rows;
}

int DataSetModel::currentRow() const {
    if (!set_ || !set_->active())
        return -1;
    // A record being inserted is placed by insertRow(), not by recNo().
    if (set_->state() == eventos::dataset::State::Insert)
        return set_->insertRow();
    return set_->recNo();
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    // The rows the views were told about: the set announces a new record's
    // state before the record itself, and a view must never see a row before
    // its insertion.
    if (parent.isValid() || !set_)
        return 0;
    return int(checked_.size());
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !set_ || index.row() >= rowCount())
        return {};
    const ColumnDef& col = columns_[index.column()];
    Field* f = set_->findField(col.fieldName);
    if (!f)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        try {
            // The current record shows its edit text (edit format, no thousands dots).
            if (index.row() == currentRow())
                return f->editText();
            return set_->displayTextAt(index.row(), f->index());
        } catch (const std::exception&) {
            return QString();
        }
    case Qt::TextAlignmentRole:
        return int(alignment(index.column()));
    case Qt::CheckStateRole:
        if (checkable_ && index.column() == 0)
            return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

QString DataSetModel::displayText(int row, int column) const {
    const Field* f = row < 0 || row >= rowCount() ? nullptr : fieldAt(column);
    if (!f)
        return {};
    try {
        return set_->displayTextAt(row, f->index());
    } catch (const std::exception&) {
        return QString();
    }
}

Qt::Alignment DataSetModel::alignment(int column) const {
    const Field* f = fieldAt(column);
    if (f && f->type() == FieldType::Float)
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !set_)
        return false;
    if (role == Qt::CheckStateRole && checkable_ && index.column() == 0) {
        setChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    if (role != Qt::EditRole || readOnly_ || columns_[index.column()].readOnly)
        return false;
    Field* f = set_->findField(columns_[index.column()].fieldName);
    if (!f)
        return false;
    if (index.row() != currentRow())
        set_->moveTo(index.row());
    const QString text = value.toString();
    if (!set_->isEditing()) {
        // Nothing typed into a browsing record: no edit to start.
        if (text == f->editText())
            return false;
        if (!source_ || !source_->edit())
            return false;
    }
    if (text == f->editText() && !f->isNull())
        return true;
    // A number reads as typed: "1.500" is one thousand five hundred.
    eventos::client::setTypedText(*f, text);
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The row header carries no numbers, only the marker of the current record.
        if (role == Qt::DisplayRole)
            return section == currentRow() ? QStringLiteral("▶") : QString();
        return {};
    }
    if (section < 0 || section >= columns_.size())
        return {};
    const ColumnDef& col = columns_[section];
    switch (role) {
    case Qt::DisplayRole: {
        // The title falls back from the column's own text to the field's label and then to the
        // field name, so a header is there even without a set.
        if (!col.title.isEmpty())
            return col.title;
        if (set_)
            if (Field* f = set_->findField(col.fieldName); f && !f->def().label.isEmpty())
                return f->def().label;
        return col.fieldName;
    }
    case Qt::TextAlignmentRole:
        return int(col.titleAlignment);
    default:
        return {};
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Independent of readOnly_, in line with setData().
    if (checkable_ && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    const ColumnDef& col = columns_[index.column()];
    if (!readOnly_ && !col.readOnly && set_) {
        Field* field = set_->findField(col.fieldName);
        // Fields of any kind other than Data can be selected but not edited.
        if (field && field->kind() == eventos::dataset::FieldKind::Data)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

} // namespace eventos::widgets
