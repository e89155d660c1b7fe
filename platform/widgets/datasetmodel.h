#pragma once
// A table model over a record set for Qt item views: one row per view row of
// the set (the record being inserted included, at its place), one column per
// column definition. Display text comes from Field::displayText, editing
// writes through Field::setAsString after auto-edit on the data source.
#include "platform/dataset/dataset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

namespace eventos::widgets {

// One grid column: the field it shows and how.
struct ColumnDef {
    QString fieldName;
    QString title; // empty: the field's label (or its name)
    int width = 0; // pixels; 0: from the field's display width
    bool readOnly = false;
    bool visible = true;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool button = false; // the cell shows an edit button ("...")
    // The mask (editmask.h) the text takes as it is typed in the cell;
    // empty: the field's own edit mask, if any.
    QString typingMask;

    static ColumnDef of(const QString& field, const QString& title = {}, int width = 0) {
        ColumnDef c;
        c.fieldName = field;
        c.title = title;
        c.width = width;
        return c;
    }
    ColumnDef& readOnlyColumn(bool on = true) {
        readOnly = on;
        return *this;
    }
    ColumnDef& withButton(bool on = true) {
        button = on;
        return *this;
    }
    ColumnDef& hidden(bool on = true) {
        visible = !on;
        return *this;
    }
    ColumnDef& titleAligned(Qt::Alignment a) {
        titleAlignment = a;
        return *this;
    }
};

// The columns of a set's visible (not hidden) fields with their labels and widths.
QList<ColumnDef> defaultColumns(const eventos::dataset::DataSet& set);
// Pixel width of a column of the given characters in the given font metrics' average.
int columnPixelWidth(const eventos::dataset::FieldDef& def, int averageCharWidth);

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DataSetModel(QObject* parent = nullptr);

    // The set is reached through the source (it may change); with no columns
    // given, the set's visible fields are shown.
    void setDataSource(eventos::dataset::DataSource* source);
    eventos::dataset::DataSource* dataSource() const { return source_; }
    eventos::dataset::DataSet* dataSet() const;

    void setColumns(const QList<ColumnDef>& columns);
    const QList<ColumnDef>& columns() const { return columns_; }
    // For changes of titles and read-only flags in place (views repaint on their own).
    QList<ColumnDef>& mutableColumns() { return columns_; }
    bool hasExplicitColumns() const { return explicitColumns_; }
    int columnOfField(const QString& fieldName) const; // -1 when absent
    // The field of a column, nullptr when the set lacks it.
    eventos::dataset::Field* fieldAt(int column) const;

    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }
    // Optional check column (multi-pick lists).
    void setCheckable(bool on);
    bool isCheckable() const { return checkable_; }
    void setChecked(int row, bool on);
    bool isChecked(int row) const;
    QList<int> checkedRows() const;

    // The view row of the set's current record (the record being inserted
    // included), -1 when none.
    int currentRow() const;

    // What data() gives for the display and alignment roles, without a
    // QVariant in between (the grid reads them once per cell it paints).
    QString displayText(int row, int column) const;
    Qt::Alignment alignment(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    void attach();
    void reset();
    QPointer<eventos::dataset::DataSource> source_;
    QPointer<eventos::dataset::DataSet> set_;
    QList<ColumnDef> columns_;
    bool explicitColumns_ = false;
    bool readOnly_ = false;
    bool checkable_ = false;
    QList<bool> checked_; // one entry per row the views know of: its tick
    QList<QMetaObject::Connection> links_;
};

} // namespace eventos::widgets
