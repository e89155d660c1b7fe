#pragma once
// TfrmFiltro — "Filtro do Orçamento Padrão" (ORE03301): restricts the budget
// list by event types, service types and a guest range. Reads its starting
// values from the entry screen's filter record at the first activation and
// writes the user's choice back only when confirmed.
#include "filter_dialog/filtro.h"
#include "platform/client/lookupquery.h"
#include "platform/client/messages.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/frmfiltropadrao.h"

#include <QPointer>
#include <QString>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace eventos::filter {

class TfrmFiltro;

// Globals of the dialog's unit. They outlive each dialog: the next opening
// finds the outcome of the last one and the code lists as they were left.
struct FiltroUnitState {
    QPointer<TfrmFiltro> frmFiltro;
    bool boIdCriado = false; // the dialog form exists
    bool boPrimVez = false;  // created and not yet activated
    QString stEvento;        // working copies of the picked code lists
    QString stServico;
    // Modal result of the last dialog (mrOk confirmed, mrCancel cancelled);
    // mrNone before the first one ends and while one is on show.
    int modalResult = 0;
};

FiltroUnitState& filtroUnit();
// Back to the state of a freshly loaded module (tests, module unload).
void resetFiltroUnit();

class TfrmFiltro : public eventos::widgets::TfrmFiltroPadrao {
    Q_OBJECT
  public:
    explicit TfrmFiltro(eventos::filter::TFiltro& filtro, QWidget* parent = nullptr);
    ~TfrmFiltro() override;

    eventos::client::TMessages msgPadrao;

    QGroupBox* grbTipoEvento;
    QRadioButton* rbtTEvento;
    QRadioButton* rbtLEvento;
    QToolButton* btnEvento;
    QGroupBox* grbTipoServico;
    QRadioButton* rbtTServico;
    QRadioButton* rbtLServico;
    QToolButton* btnServico;
    QGroupBox* grbQtConv;
    QLabel* lblConvDe;
    QLineEdit* edtConvDe;
    QLabel* lblConvAte;
    QLineEdit* edtConvAte;

    // Read once per dialog: opened on the first pick and left open.
    std::unique_ptr<eventos::client::TADOIBQuery> qryTipoEvento;
    std::unique_ptr<eventos::client::TADOIBQuery> qryTipoServico;
    eventos::dataset::DataSource dtsTipoEvento;
    eventos::dataset::DataSource dtsTipoServico;

    void FormCreate() override;
    void FormActivate() override;
    void FormClose() override;
    void sbtConfirmaClick() override;
    void sbtCancelClick() override;
    void btfSaveOpcClick() override;
    void btfLoadOpcClick() override;

    void rbtTEventoClick();
    void rbtLEventoClick();
    void rbtTServicoClick();
    void rbtLServicoClick();
    void btnEventoClick();
    void btnServicoClick();

    // The checks of a confirmation, in the order they run.
    void Vd_Lista();
    void Vd_Quantidade();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildLayout();
    // Opens the type list of one group and lets the user pick codes into list.
    void chooseTypes(eventos::client::TADOIBQuery& query, eventos::dataset::DataSource& source,
                     const QString& keyField, const QString& titleKey, const QString& emptyKey,
                     QRadioButton* focusOnFailure, QString& list);
    // The number the guest bound holds; a text beyond a whole number is refused.
    int guestBound(QLineEdit* edit) const;

    eventos::filter::TFiltro& filtro_;
};

} // namespace eventos::filter
