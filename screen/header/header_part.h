#pragma once
// The header part of the standard-budget screen: the header fields and their
// lookups, the event duration, the branch panel and the two price bases.
//
// Implementations: header/header_part.cpp (fields, price bases, search
// buttons), header/duration.cpp (the duration edit), header/branch.cpp (the
// branch panel).
#include "platform/client/lookupquery.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/btnpesquisa.h"
#include "platform/widgets/dbcontrols.h"
#include "screen/data/budget_sets.h"
#include "screen/shell/screen_part.h"

#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace eventos::screen {

class HeaderPart : public ScreenPart, public HeaderSets {
  public:
    explicit HeaderPart(TfrmLancPadrao& screen);
    ~HeaderPart();

    /// \name Building
    /// @{
    // The branch panel, under the toolbar and above the pages.
    void buildBranchPanel();
    void buildPage(QWidget* tshFormulario);
    // The price-base bars of the Itens and Mão de Obra pages.
    QFrame* buildItemsPriceBase(QWidget* tshItens);
    QHBoxLayout* buildLabourPriceBase(QWidget* tshMaoObra);
    void buildTabOrder();
    // Search buttons and the events of the part's controls.
    void wire();
    /// @}

    /// \name Showing a header
    /// @{
    // The current header's duration, names and labour price base, while browsing.
    void showHeader();
    // A new header: the name boxes, the product price base and the duration empty.
    void clearForNewHeader();
    // The price-base bar of the Itens page shows only when unit prices come
    // from a price base.
    void showItemsPriceBase(bool visible);
    // The defaults of the branch's parameters shown with a new header.
    void showParameterBases(const QString& dsPreBaMObra, const QString& dsPrecoBaseIt);
    /// @}

    /// \name Header fields
    /// Lookups through the host's connection; search buttons write code and name.
    /// @{
    std::unique_ptr<client::TADOIBQuery> qryTpEvento, qryTpServ, qryPrecoBase, qryVd_TipoEvento,
        qryVd_TipoServ, qryVd_PrcBaseMO, qryPreBase, qryVd_PrcBase, qryFilial, qryVd_Filial;
    dataset::DataSource dtsTpEvento, dtsTpServ, dtsTipo, dtsPrecoBase, dtsFilial;

    widgets::TDBEdit* dbeTpEvento = nullptr;
    widgets::TBtnPesquisa* btpTpEvento = nullptr;
    QLineEdit* edtTpEvento = nullptr;
    widgets::TDBEdit* dbeTpServ = nullptr;
    widgets::TBtnPesquisa* btpTpServ = nullptr;
    QLineEdit* edtTpServ = nullptr;
    widgets::TDBEdit* dbeQtConv = nullptr;
    widgets::TDBEdit* dbeTipo = nullptr;
    widgets::TBtnPesquisa* btpTipo = nullptr;
    QLineEdit* edtTipo = nullptr;
    widgets::TMaskEdit* medDuracao = nullptr;
    widgets::TDBEdit* dbeTitulo = nullptr;

    void btpTpEventoAfterPesq(dataset::DataSet& picked);
    void btpTpServAfterPesq(dataset::DataSet& picked);
    void btpTipoBeforePesq();
    void btpTipoAfterPesq(dataset::DataSet& picked);
    void cdsOrcaFestaBeforePost();
    void dbeTpEventoExit();
    void dbeTpServExit();
    void dbeQtConvExit();
    void dbeTipoExit();
    /// @}

    /// \name Event duration (header/duration.cpp)
    /// @{
    void medDuracaoExit();
    void medDuracaoChange();
    // With check on an empty duration is an error (DUR_INF); off it reports nothing.
    void Vd_Duracao(bool check);
    // Off while a stored duration is written into the edit (screen/header/duration.h).
    bool medDuracaoChangeAttached = true;
    /// @}

    /// \name Branch panel (header/branch.cpp)
    /// @{
    QFrame* panFilial = nullptr;
    QLabel* lblFilial = nullptr;
    widgets::TMaskEdit* medCdFilial = nullptr;
    widgets::TBtnPesquisa* btnPesqFilial = nullptr;
    QLineEdit* edtNmFilial = nullptr;
    void btnPesqFilialAfterPesq(dataset::DataSet& picked);
    void panFilialEnter();
    void medCdFilialEnter();
    void medCdFilialChange();
    void medCdFilialExit();
    void panFilialExit();
    void Vd_Filial();
    /// @}

    /// \name Price bases
    /// @{
    QFrame* panPrecoBase = nullptr;
    QLabel* lblPrecoBase = nullptr;
    widgets::TDBEdit* dbePrecoBase = nullptr;
    widgets::TBtnPesquisa* btnPrecoBase = nullptr;
    QLineEdit* edtPrecoBase = nullptr;
    widgets::TDBEdit* dbePreBase = nullptr;
    widgets::TBtnPesquisa* sbtPreBase = nullptr;
    QLineEdit* edtPreBase = nullptr;
    void btnPrecoBaseAfterPesq(dataset::DataSet& picked);
    void sbtPreBaseAfterPesq(dataset::DataSet& picked);
    void dbePrecoBaseEnter();
    void dbePrecoBaseExit();
    void dbePreBaseEnter();
    void dbePreBaseExit();
    /// @}

  private:
    // The focus coming back to the branch after a cancelled filter is no new
    // entry: the list the filter command just fetched stays.
    bool backFromFilter_ = false;
};

} // namespace eventos::screen
