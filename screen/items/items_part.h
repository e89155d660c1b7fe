#pragma once
// The items part of the standard-budget screen: the product lines, their
// work copy and numbering, the sums per totalisation group and per option, the
// item grid and the totals panel under it.
//
// Implementations: items/items_part.cpp (lines, searches, checks, sums),
// items/totals_panel.cpp (the totals panel).
#include "platform/client/lookupquery.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/dbgrid.h"
#include "screen/data/budget_sets.h"
#include "screen/shell/screen_part.h"

#include <memory>

class QKeyEvent;
class QLabel;
class QWidget;

namespace eventos::screen {

class ItemsPart : public ScreenPart, public ItemSets {
  public:
    explicit ItemsPart(TfrmLancPadrao& screen);
    ~ItemsPart();

    /// \name Building
    /// @{
    void buildPage(QWidget* page);
    void wire();
    QWidget* tshItens = nullptr;
    /// @}

    /// \name Product lines
    /// @{
    std::unique_ptr<client::TADOIBQuery> qryPesqTota, qrySubGrupProd, qryVdSubGrupo,
        qryVdGrTotaProd;
    dataset::DataSource dtsItemOrca, dtsTotalizacao, dtsOpcao, dtsPesqTota, dtsSubGrupProd;
    widgets::TDBGrid* dbgItensOrca = nullptr;
    widgets::TDBGrid* dbgTotalizacao = nullptr;
    widgets::TDBGrid* dbgOpcao = nullptr;
    QLabel* lblServico = nullptr;

    void dbgItensOrcaEditButtonClick(const QString& fieldName);
    void dbgItensOrcaColExit();
    bool dbgItensOrcaKeyPress(QKeyEvent* event);
    void dtsItemOrcaStateChange();
    void cdsItemOrcaAfterOpen();
    void cdsItemOrcaBeforeInsert();
    void cdsItemOrcaAfterInsert();
    void cdsItemOrcaBeforePost();
    void cdsItemOrcaAfterPost();
    void cdsItemOrcaAfterScroll();
    /// @}

    /// \name Insert and edit commands on the Itens page
    /// @{
    // Focus on the product code, then a new line.
    void incluir();
    // The current line into edit, the focus on the product code without the
    // column-exit check of the column left.
    void alterar();
    // The page shown: the grid takes the focus, the line found again.
    void pageShown();
    /// @}

    /// \name Totals panel (items/totals_panel.cpp)
    /// @{
    widgets::TNumberEdit* nedTotalItem = nullptr;
    widgets::TNumberEdit* nedVrMaoObra = nullptr;
    widgets::TNumberEdit* nedTotSalao = nullptr;
    widgets::TNumberEdit* nedTotLiq = nullptr;
    // The four totals of the budget on screen, from fresh work copies.
    void VrTotalMaoObra();
    // All four at 0 (a new header).
    void clearTotals();
    /// @}
};

} // namespace eventos::screen
