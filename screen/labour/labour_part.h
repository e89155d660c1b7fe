#pragma once
// The labour part of the standard-budget screen: labour lines per shift and
// their work copy.
#include "platform/client/lookupquery.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/dbgrid.h"
#include "screen/data/budget_sets.h"
#include "screen/shell/screen_part.h"

#include <memory>

class QWidget;

namespace eventos::screen {

class LabourPart : public ScreenPart, public LabourSets {
  public:
    explicit LabourPart(TfrmLancPadrao& screen);
    ~LabourPart();

    /// \name Building
    /// @{
    void buildPage(QWidget* page);
    void wire();
    QWidget* tshMaoObra = nullptr;
    /// @}

    /// \name Labour lines
    /// @{
    std::unique_ptr<client::TADOIBQuery> qryTurno, qryVd_Equipe;
    dataset::DataSource dtsMaoObra, dtsTurno;
    widgets::TDBGrid* dbgMaoObra = nullptr;

    void dbgMaoObraEditButtonClick(const QString& fieldName);
    void dbgMaoObraColExit();
    void dtsMaoObraStateChange();
    void cdsMaoObraAfterInsert();
    void cdsMaoObraBeforePost();
    // Also the refresh of the labour work copy for the budget on screen.
    void cdsMaoObraAfterPost();
    /// @}

    /// \name Insert and edit commands on the Mão de Obra page
    /// @{
    void incluir();
    // The page shown: the grid takes the focus on the shift column.
    void pageShown();
    /// @}
};

} // namespace eventos::screen
