#pragma once
// Data grid over a data source (TDBGrid). Rows are the set's records and the
// grid's current row is the set's current record: moving to another row posts
// the record being edited (a failing beforePost keeps the grid on it). Cells
// are edited inline and written through Field::setAsString; Insert, or Down on
// the last row, starts a new record; Esc outside a cell editor cancels the
// record's pending edit.
#include "platform/widgets/datasetmodel.h"

#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <functional>

class QLineEdit;

namespace eventos::widgets {

class TDBGrid : public QTableView {
    Q_OBJECT
  public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    void setDataSource(eventos::dataset::DataSource* source);
    eventos::dataset::DataSource* dataSource() const;
    eventos::dataset::DataSet* dataSet() const;
    DataSetModel* dataModel() const { return model_; }

    // With no columns the set's visible fields are shown.
    void setColumns(const QList<ColumnDef>& columns);
    const QList<ColumnDef>& columns() const;
    ColumnDef& column(const QString& fieldName); // throws ProgrammingError when absent
    void setColumnVisible(const QString& fieldName, bool visible);
    void setGridReadOnly(bool on);
    bool isGridReadOnly() const;

    // The selected column (the one being left while onColExit runs).
    int selectedColumn() const { return selected_; }
    QString selectedField() const;
    void setSelectedField(const QString& fieldName);

    // The open cell editor of the selected column, nullptr when none.
    QLineEdit* cellEditor() const;
    bool isCellEditing() const { return cellEditor() != nullptr; }
    // Writes the open cell editor's text into its field (auto-edit first).
    void commitCellEditor();

    // --- hooks (plain members; detach by assigning nullptr) ----------------
    // Entering and leaving a column; onColExit may MensErro: the grid then
    // stays in that column.
    std::function<void(TDBGrid&)> onColEnter;
    std::function<void(TDBGrid&)> onColExit;
    // Focus entering and leaving the grid; onExit may MensErro: the focus stays.
    std::function<void(TDBGrid&)> onEnter;
    std::function<void(TDBGrid&)> onExit;
    // Every key press (grid and cell editor) before the grid handles it; true
    // swallows the key. event->text() holds the typed character.
    std::function<bool(TDBGrid&, QKeyEvent*)> onKeyPress;
    // Before a cell is drawn: change option (backgroundBrush, palette, font).
    std::function<void(TDBGrid&, int row, const ColumnDef& column, QStyleOptionViewItem& option)>
        onDrawCell;
    // Enter pressed outside a cell editor (the editor's Enter commits first).
    std::function<void(TDBGrid&)> onEnterKey;

    // Clicks the edit button of the selected column (also Ctrl+Enter or F9 there).
    void clickEditButton();

  signals:
    void editButtonClicked(const QString& fieldName);
    void titleClicked(int column, const QString& fieldName);
    void cellDoubleClicked(const QString& fieldName);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    friend class GridDelegate;
    friend QString GridText(TDBGrid& grid, const QString& fieldName, bool flag);
    bool handleKey(QKeyEvent* event); // true: consumed
    void syncToSet();
    void applyColumns();
    void appendRecord();
    void leaveGrid(Qt::FocusReason reason);
    bool entered_ = false; // the focus is in the grid or its cell editor
    DataSetModel* model_ = nullptr;
    class GridDelegate* delegate_ = nullptr;
    int selected_ = -1;
    bool syncing_ = false; // moving the view to follow the set, or restoring after a veto
    QPointer<QLineEdit> editor_;
};

// The width a column of view over model is shown with: its given width, else
// one from its field (short codes counted in digits), and never narrower than
// its title.
int fittedColumnWidth(const QTableView& view, const DataSetModel& model, int column);

// The text of a column in the grid's current row. flag false: as typed so far
// (the open cell editor's text, else the field's text). flag true: the text a
// typed key extends: the editor's text without its selection (a key typed into
// a closed cell replaces the value, so "" then).
QString GridText(TDBGrid& grid, const QString& fieldName, bool flag);

} // namespace eventos::widgets
