#pragma once
// The labour part of the standard-budget screen: labour lines per shift and
// their work copy.
#include "platform/client/lookupquery.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/dbgrid.h"
#include "screen/data/budget_sets.h"
#include "screen/shell/screen_part.h"

#include <memory>

class QKeyEvent;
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
    std::unique_ptr<client::TADOIBQuery> qryTurno, qryVd_Equipe, qryPesqTota, qryVdGrTotaProd;
    dataset::DataSource dtsMaoObra, dtsTurno, dtsPesqTota, dtsPesqProdMao;
    widgets::TDBGrid* dbgMaoObra = nullptr;

    void dbgMaoObraEditButtonClick(const QString& fieldName);
    void dbgMaoObraColExit();
    // true: the key is not typed.
    bool dbgMaoObraKeyPress(QKeyEvent* event);
    void dtsMaoObraStateChange();
    void cdsMaoObraAfterInsert();
    void cdsMaoObraBeforePost();
    // Also the refresh of the labour work copy for the budget on screen.
    void cdsMaoObraAfterPost();
    /// @}

    /// \name Checks of the current labour line
    /// Each acts only while cdsMaoObra is being edited or inserted; required
    /// makes an empty value an error. A failure brings the page to the front,
    /// focuses the field and passes on (MensErro's silent abort).
    /// @{
    // The shift, padded to two digits; its description copied.
    void Vd_Equipe(bool required);
    // The labour product among those the price base offers for the shift and
    // guests, once per shift in the budget; with boP also its prices.
    void Vd_MaoObra(bool required);
    // The totalisation group, padded to three digits (before post only).
    void Vd_GrTotaMao();
    /// @}

    /// \name Insert and edit commands on the Mão de Obra page
    /// @{
    void incluir();
    // The page shown: the grid takes the focus on the shift column.
    void pageShown();
    /// @}

  private:
    // The labour products the typed labour price base offers for the line's
    // shift and the budget's guests, into cdsPesqProdMao.
    void loadLabourProducts();
    // A new line nobody typed into yet: nothing worth checking or storing.
    bool untouchedNewLine() const;
    // The page in front without the page change's loads: a failed check must
    // not replace the line being typed.
    void bringPageToFront();
    // After a known shift the user goes on to the labour product.
    void focusLabourProduct();
    bool columnExitRunning_ = false;
};

} // namespace eventos::screen
