#pragma once
// The halls part of the standard-budget screen: hall lines, their copy with
// the hall total, and the hall value spread into the item unit prices.
#include "platform/dataset/dataset.h"
#include "platform/widgets/dbgrid.h"
#include "screen/data/budget_sets.h"
#include "screen/shell/screen_part.h"

class QWidget;

namespace eventos::screen {

class HallsPart : public ScreenPart, public HallSets {
  public:
    explicit HallsPart(TfrmLancPadrao& screen);
    ~HallsPart();

    /// \name Building
    /// @{
    void buildPage(QWidget* page);
    void wire();
    QWidget* tshDadosAdic = nullptr;
    /// @}

    /// \name Hall lines
    /// @{
    dataset::DataSource dtsSalao;
    widgets::TDBGrid* dbgSalao = nullptr;

    void dbgSalaoEditButtonClick(const QString& fieldName);
    void dbgSalaoColExit();
    void dtsSalaoStateChange();
    void cdsSalaoAfterInsert();
    void cdsSalaoBeforePost();
    void cdsSalaoAfterPost();
    /// @}

    /// \name Insert command and the hall value in the unit prices
    /// @{
    void incluir();
    void spbConsSalPreItensClick();
    /// @}
};

} // namespace eventos::screen
