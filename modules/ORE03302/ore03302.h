#pragma once
// ORE03302, the budget parameters screen as far as the standard-budget screen
// needs it: a modal dialog showing the budget key it was opened for.
#include <QDialog>
#include <QVariantList>

class QLineEdit;

namespace eventos::modules {

class TfrmParamOrcPadrao : public QDialog {
    Q_OBJECT
  public:
    // params: CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE (missing ones shown empty).
    explicit TfrmParamOrcPadrao(const QVariantList& params, QWidget* parent = nullptr);

  private:
    QLineEdit* edtCdFilial;
    QLineEdit* edtNrOrcamento;
    QLineEdit* edtNrSeq;
};

} // namespace eventos::modules
