#pragma once
// TfrmErroLanOrca: tells the user that some products have no registered price
// and lists them. Any module shows such a list through CriaErroProd with its
// own record set and heading; the dialog only reads the set.
#include "platform/dataset/dataset.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QFrame;

namespace eventos::widgets {
class TDBGrid;
}

namespace eventos::missing_price {

class TfrmErroLanOrca : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmErroLanOrca(QWidget* parent = nullptr);
    ~TfrmErroLanOrca() override;

    static const QString& defaultHeading(); // "Não há preço cadastrado para os seguintes produtos:"

    void setList(eventos::dataset::DataSet* list);
    void setHeading(const QString& text);

    // Layout, named as designed.
    QFrame* Panel1;
    QLabel* imgErroOri;
    QPlainTextEdit* memInforma;
    eventos::widgets::TDBGrid* dbgMensagem;
    QFrame* Panel2;
    QPushButton* btnOK;
    eventos::dataset::DataSource dtsProduto;

    void btnOKClick();

  protected:
    // Enter anywhere on the form acts as OK.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// The instance on show (nullptr when none); a new one at every call.
extern QPointer<TfrmErroLanOrca> frmErroLanOrca;

// Shows the list under the heading, modally; returns when the dialog closes.
// The caller keeps the set.
void CriaErroProd(eventos::dataset::DataSet* list, const QString& heading);

} // namespace eventos::missing_price
