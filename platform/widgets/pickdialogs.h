#pragma once
// The pick dialogs behind Pesquisar, PesquisaLista and Procura.
#include "platform/widgets/datasetmodel.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace eventos::widgets {

// "TITLE|EMPTY TEXT" split in two; the empty text defaults to "Não há registros.".
std::pair<QString, QString> splitPickTitle(const QString& title);

class PickFilter;

// Pick one row of a set. Typing keeps the rows the text finds: by code (also
// typed without its dots or leading zeros) or by the start of any word of the
// other texts, accents and case aside; each typed word must start a word of
// the row. The cursor goes to the first row whose search column (the first;
// a click on a title chooses another) starts with the text, else the first
// row holding the typed words whole, else the first row kept. When nothing matches the dialog says so and Enter picks nothing. Enter
// picks, Esc cancels. With no rows the empty text is shown instead of the
// grid. The set moves only when a row is picked (by the caller, after the
// dialog closed).
class PickDialog : public QDialog {
    Q_OBJECT
  public:
    PickDialog(eventos::dataset::DataSource* source, const QString& title,
               QWidget* parent = nullptr);
    ~PickDialog() override;
    QTableView* grid() const { return grid_; }
    QLineEdit* searchEdit() const { return search_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* noMatchLabel() const { return noMatch_; }
    bool isShowingEmpty() const;
    // The typed text finds no row.
    bool isShowingNoMatch() const;
    int searchColumn() const { return searchColumn_; }
    void setSearchColumn(int column);
    // The set's row under the cursor, -1 when none.
    int selectedRow() const;
    // Keeps the rows the text finds and puts the cursor on the best of them;
    // false when none.
    bool search(const QString& text);
    // Closes picking the row under the cursor; the caller moves the set to it.
    void accept() override;
    int pickedRow() const { return pickedRow_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int pickedRow_ = -1;
    DataSetModel* model_;
    PickFilter* filter_;
    eventos::dataset::DataSource* source_;
    QTableView* grid_;
    QLineEdit* search_;
    QLabel* empty_;
    QLabel* noMatch_;
    QPushButton* ok_;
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
