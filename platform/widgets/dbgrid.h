#pragma once
// Data grid over a data source (TDBGrid). Rows are the set's records and the
// grid's current row is the set's current record: moving to another row posts
// the record being edited (a failing beforePost keeps the grid on it). Cells
// are edited inline and written through Field::setAsString; the open cell
// editor's text is written before the set posts, whoever asks for the post
// (a toolbar button too). Insert, or Down on the last row, starts a new
// record; a new record nobody typed into is dropped when it is left (Up,
// another row, the focus leaving the grid). Esc outside a cell editor cancels
// the record's pending edit. The column of the set's index order shows the
// sort indicator.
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
    // Selects the column of the field (case-insensitive) in the current row,
    // or the one a grid without rows selects when it gets one. A move by code,
    // not the user leaving a column: onColExit does not run, onColEnter does.
    // False (and nothing changes) when the grid has no visible column for it.
    bool setSelectedField(const QString& fieldName);
    // Gives the grid the focus in the field's column (setSelectedField).
    bool focusColumn(const QString& fieldName);

    // The open cell editor of the selected column, nullptr when none.
    QLineEdit* cellEditor() const;
    bool isCellEditing() const { return cellEditor() != nullptr; }
    // Writes the open cell editor's text into its field (auto-edit first);
    // a failure is shown and the text stays in the editor.
    void commitCellEditor();

    // Keys the grid keeps from the window's shortcuts: Delete with any
    // modifiers while no cell is being edited in a grid that is not read-only
    // (onKeyPress sees it; unhandled, Ctrl+Delete asks and deletes the record),
    // Ctrl+Delete excepted in a grid whose records go through the window's
    // delete command.
    bool ownsKey(const QKeyEvent* event) const;
    // A number cell takes digits, the comma, the thousands dot and signs only:
    // a letter (or any other character) typed into it is dropped, as it is
    // typed, without a message.
    bool dropsInNumberCell(const QKeyEvent* event) const;
    // Ctrl+Delete runs the window's delete command (its shortcut) instead of
    // the grid's own question and client-side delete.
    void setDeleteByCommand(bool on) { deleteByCommand_ = on; }
    // The column a record the grid starts (Insert, Down on the last row,
    // typing into an empty grid) is typed from, whatever column the cursor
    // was in; empty: the cursor keeps its column.
    void setNewRecordField(const QString& fieldName) { newRecordField_ = fieldName; }

    // --- hooks (plain members; detach by assigning nullptr) ----------------
    // Entering and leaving a column. onColExit runs when the user leaves the
    // column for another column or another row, or the focus leaves the grid
    // (not for a new record nobody typed into, which is dropped); it may
    // MensErro: the grid then stays in that cell, or keeps the focus.
    std::function<void(TDBGrid&)> onColEnter;
    std::function<void(TDBGrid&)> onColExit;
    // Focus entering and leaving the grid; onExit (after onColExit) may
    // MensErro: the focus stays.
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
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab pass over read-only and hidden columns.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // The highlighted cell is always the current one: a move whose column
    // check failed keeps both on the cell left, however the move was asked
    // for (the view selects the cell it aimed at after the move).
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    // Rows going in or out move the rows under them on screen (shiftRows):
    // the layout that follows repaints only what the move left to paint,
    // not the whole grid.
    void doItemsLayout() override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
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
    void showSortIndicator();
    void linkSet();
    void appendRecord();
    void deleteRecord();
    void leaveGrid(Qt::FocusReason reason);
    // Writes the open cell editor's text into its field; throws what the field throws.
    void writeCellEditor();
    // A record being inserted that nobody typed into (the editor included).
    bool untouchedNewRecord() const;
    bool runColumnExit();
    void selectCell(int row, int column); // moves the view only
    bool entered_ = false;                // the focus is in the grid or its cell editor
    bool deleteByCommand_ = false;
    QString newRecordField_;
    // A record just started by the grid: the cursor to its first column.
    void enterNewRecord();
    bool isTypedColumn(int column) const;
    DataSetModel* model_ = nullptr;
    class GridDelegate* delegate_ = nullptr;
    int selected_ = -1;
    bool syncing_ = false; // moving the view to follow the set, or restoring after a veto
    // Rows are going away: the moves the view makes meanwhile are its own
    // bookkeeping, not the user's, and go nowhere near the set.
    int rowsChanging_ = 0;
    // Moves the pixels of the rows from row first on by count rows (up when
    // negative), as rows are inserted there or removed from there; the strip
    // left uncovered is repainted. Only for rows of one height, all shown;
    // otherwise the next layout repaints the whole grid.
    bool shiftRows(int first, int count);
    bool rowsShifted_ = false;
    bool layoutWhole_ = false;
    bool removalShifted_ = false;
    QPointer<QLineEdit> editor_;
    QMetaObject::Connection setLink_;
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
