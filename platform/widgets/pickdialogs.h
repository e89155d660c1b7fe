#pragma once
// The pick dialogs behind Pesquisar, PesquisaLista and Procura.
#include "platform/widgets/datasetmodel.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;

namespace eventos::widgets {

// "TITLE|EMPTY TEXT" split in two; the empty text defaults to "Não há registros.".
std::pair<QString, QString> splitPickTitle(const QString& title);

// Pick one row of a set. Typing searches incrementally in the search column
// (the first column; a click on a title chooses another), Enter picks, Esc
// cancels. With no rows the empty text is shown instead of the grid. The set
// moves only when a row is picked (by the caller, after the dialog closed).
class PickDialog : public QDialog {
    Q_OBJECT
  public:
    PickDialog(eventos::dataset::DataSource* source, const QString& title,
               QWidget* parent = nullptr);
    QTableView* grid() const { return grid_; }
    QLineEdit* searchEdit() const { return search_; }
    QLabel* emptyLabel() const { return empty_; }
    bool isShowingEmpty() const;
    int searchColumn() const { return searchColumn_; }
    void setSearchColumn(int column);
    // The row under the cursor, -1 when none.
    int selectedRow() const;
    // Moves to the first row whose search-column text starts with text
    // (case-insensitive); false when none does.
    bool incrementalSearch(const QString& text);
    // Closes picking the row under the cursor; the caller moves the set to it.
    void accept() override;
    int pickedRow() const { return pickedRow_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int pickedRow_ = -1;
    DataSetModel* model_;
    eventos::dataset::DataSource* source_;
    QTableView* grid_;
    QLineEdit* search_;
    QLabel* empty_;
    QStackedWidget* stack_;
    int searchColumn_ = 0;
};

// Tick several rows of a set; the codes of codeField of the ticked rows,
// in the set's order, joined by commas. Space ticks the current row.
class ListPickDialog : public QDialog {
    Q_OBJECT
  public:
    ListPickDialog(eventos::dataset::DataSet* set, const QString& title, const QString& codeField,
                   const QString& preselected, QWidget* parent = nullptr);
    QTableView* grid() const { return grid_; }
    DataSetModel* model() const { return model_; }
    QString joinedCodes() const;
    void setAllChecked(bool on);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    eventos::dataset::DataSource source_;
    DataSetModel* model_;
    QTableView* grid_;
    QString codeField_;
};

// Find a record: pick a column, type a text, "Procurar" moves the set to the
// first record whose text in that column contains it (case-insensitive).
class FindDialog : public QDialog {
    Q_OBJECT
  public:
    explicit FindDialog(eventos::dataset::DataSet* set, QWidget* parent = nullptr);
    QComboBox* columnCombo() const { return columns_; }
    QLineEdit* textEdit() const { return text_; }
    QLabel* statusLabel() const { return status_; }
    // Searches from the record after the current one, wrapping around; moves
    // the set and returns true when found.
    bool findNext();

  private:
    eventos::dataset::DataSet* set_;
    QComboBox* columns_;
    QLineEdit* text_;
    QLabel* status_;
    QList<int> fieldIndexes_;
};

} // namespace eventos::widgets
