#pragma once
// ORE00610, the screen that receives products or labour without a price: a
// modal dialog with the caller's message over a read-only grid of the list.
#include <QDialog>
#include <QVariantList>

class QLabel;
class QTableWidget;

namespace eventos::dataset {
class DataSet;
}

namespace eventos::modules {

class TfrmSemPreco : public QDialog {
    Q_OBJECT
  public:
    // list: shown as it is now, every visible field a column titled by its label;
    // the caller keeps it. nullptr shows the message only.
    TfrmSemPreco(const eventos::dataset::DataSet* list, const QString& message,
                 QWidget* parent = nullptr);

    // Params of LoadBPL: element 0 the set's address as an integer, element 1
    // the message.
    static const eventos::dataset::DataSet* listFromParams(const QVariantList& params);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* lblMensagem;
    QTableWidget* grdLista;
};

} // namespace eventos::modules
