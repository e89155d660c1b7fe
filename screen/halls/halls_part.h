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
    dataset::DataSource dtsSalao, dtsPesqSalao;
    widgets::TDBGrid* dbgSalao = nullptr;

    void dbgSalaoEditButtonClick(const QString& fieldName);
    void dbgSalaoColExit();
    void dtsSalaoStateChange();
    // A hall line belongs to a budget: none is started while the list is
    // closed or empty and no new budget is being entered.
    void cdsSalaoBeforeInsert();
    void cdsSalaoAfterInsert();
    void cdsSalaoBeforePost();
    void cdsSalaoAfterPost();
    // The hall code of the current line, padded to three digits, once per
    // budget and known to the server; only while cdsSalao is being edited or
    // inserted. required makes an empty code an error. A failure focuses the
    // code and passes on (the page in front stays).
    void vd_salao(bool required);
    /// @}

    /// \name Insert command and the hall value in the unit prices
    /// @{
    void incluir();
    void spbConsSalPreItensClick();
    /// @}

  private:
    // The halls the typed price base and guest count offer: code, or "T" for all.
    void loadHalls(const QString& code);
};

} // namespace eventos::screen
