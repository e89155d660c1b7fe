#pragma once
// TfrmLancPadrao — "Lançamento do Orçamento Padrão" (screen ORE03300).
//
// One form class whose behaviour is split by subsystem; each group below says
// where its handlers live.
//
//   1. Lifecycle ............ shell/frm_lanc_padrao_lifecycle.cpp
//   2. Layout ............... shell/frm_lanc_padrao_layout.cpp
//   3. Modes and enabling ... shell/frm_lanc_padrao_modes.cpp
//   4. List commands ........ shell/frm_lanc_padrao_list.cpp
//   5. Insert and edit ...... shell/frm_lanc_padrao_commands.cpp
//   6. Loading .............. loading/frm_lanc_padrao_loading.cpp
//   7. Header and branch .... header/frm_lanc_padrao_header.cpp
//   8. Items ................ items/frm_lanc_padrao_items.cpp
//   9. Labour ............... labour/frm_lanc_padrao_labour.cpp
//  10. Halls ................ halls/frm_lanc_padrao_halls.cpp
//  11. Saving ............... saving/frm_lanc_padrao_saving.cpp
//
// Data: every record set is in sets (screen/data/budget_sets.h); the unit-wide
// state (stFilial, boFiltro, Filtro, ...) is unit() (shell/unit_state.h).
#include "contracts/server_interface.h"
#include "platform/client/lookupquery.h"
#include "platform/client/netconnection.h"
#include "platform/widgets/btnpesquisa.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/dbgrid.h"
#include "platform/widgets/formatpanel.h"
#include "platform/widgets/frmpadrao.h"
#include "screen/data/budget_sets.h"
#include "screen/shell/enabling.h"
#include "screen/shell/unit_state.h"

#include <memory>

#include <QFrame>
#include <QLabel>

namespace eventos::screen {

using eventos::client::TADOIBQuery;
using eventos::dataset::DataSource;
using eventos::widgets::TBtnPesquisa;
using eventos::widgets::TDBEdit;
using eventos::widgets::TDBGrid;
using eventos::widgets::TDBRichEdit;
using eventos::widgets::TMaskEdit;
using eventos::widgets::TNumberEdit;

class TfrmLancPadrao : public eventos::widgets::TfrmPadrao {
    Q_OBJECT
  public:
    explicit TfrmLancPadrao(QWidget* parent = nullptr);
    ~TfrmLancPadrao() override;

    static constexpr const char* kScreenCode = "ORE03300";
    static const QString& caption(); // "Lançamento do Orçamento Padrão"

    /// \name 1. Lifecycle
    /// Creation, activation and close; the server connection.
    /// @{
    void FormCreate() override;
    void FormActivate() override;
    void FormClose() override;
    void netLancPadraoBeforeConnect(eventos::client::TNetConnection& net);
    void cdsItemOrcaAfterOpen();
    // The server interface, fetched from the connection for every call.
    eventos::contracts::LancPadraoServer server() {
        return eventos::contracts::LancPadraoServer(netLancPadrao);
    }
    eventos::client::TNetConnection netLancPadrao;
    BudgetSets sets;
    /// @}

    /// \name 2. Layout
    /// Controls no other subsystem owns, and every page's controls.
    /// @{
    // Toolbar buttons and menu entries of this screen.
    QAction* sbtFiltro = nullptr;
    QAction* sbtParamOrcPadrao = nullptr;
    QAction* spbConsSalPreItens = nullptr;
    QAction* mnuFiltrar = nullptr;
    QAction* mnuParamOrcPadrao = nullptr;
    // Branch panel.
    QFrame* panFilial = nullptr;
    QLabel* lblFilial = nullptr;
    TMaskEdit* medCdFilial = nullptr;
    TBtnPesquisa* btnPesqFilial = nullptr;
    QLineEdit* edtNmFilial = nullptr;
    // Header page.
    TDBEdit* dbeTpEvento = nullptr;
    TBtnPesquisa* btpTpEvento = nullptr;
    QLineEdit* edtTpEvento = nullptr;
    TDBEdit* dbeTpServ = nullptr;
    TBtnPesquisa* btpTpServ = nullptr;
    QLineEdit* edtTpServ = nullptr;
    TDBEdit* dbeQtConv = nullptr;
    TDBEdit* dbeTipo = nullptr;
    TBtnPesquisa* btpTipo = nullptr;
    QLineEdit* edtTipo = nullptr;
    TMaskEdit* medDuracao = nullptr;
    TDBEdit* dbeTitulo = nullptr;
    // Itens page.
    QWidget* tshItens = nullptr;
    QFrame* panPrecoBase = nullptr;
    QLabel* lblPrecoBase = nullptr;
    TDBEdit* dbePrecoBase = nullptr;
    TBtnPesquisa* btnPrecoBase = nullptr;
    QLineEdit* edtPrecoBase = nullptr;
    TDBGrid* dbgItensOrca = nullptr;
    TDBGrid* dbgTotalizacao = nullptr;
    TDBGrid* dbgOpcao = nullptr;
    QLabel* lblServico = nullptr;
    TNumberEdit* nedTotalItem = nullptr;
    TNumberEdit* nedVrMaoObra = nullptr;
    TNumberEdit* nedTotSalao = nullptr;
    TNumberEdit* nedTotLiq = nullptr;
    // Mão de Obra page.
    QWidget* tshMaoObra = nullptr;
    TDBEdit* dbePreBase = nullptr;
    TBtnPesquisa* sbtPreBase = nullptr;
    QLineEdit* edtPreBase = nullptr;
    TDBGrid* dbgMaoObra = nullptr;
    // Dados Adicionais page.
    QWidget* tshDadosAdic = nullptr;
    TDBGrid* dbgSalao = nullptr;
    // Observação Externa page.
    QWidget* tshObservacao = nullptr;
    eventos::widgets::TFormatPanel* fmpObsExt = nullptr;
    TDBRichEdit* memObsExt = nullptr;

    QWidget* page(Page p) const;
    Page currentPage() const;
    void setPageEnabled(QWidget* page, bool on);
    bool isPageEnabled(QWidget* page) const;
    /// @}

    /// \name 3. Modes and command enabling
    /// @{
    void HabilitaBotoes();
    EnablingInputs enablingInputs() const;
    void dtsPadraoStateChange() override;
    void dtsPadraoDataChange(const QString& fieldName) override;
    void dtsItemOrcaStateChange();
    void dtsMaoObraStateChange();
    void dtsSalaoStateChange();
    void dtsObsExtStateChange();
    DataSource dtsItemOrca;
    DataSource dtsTotalizacao;
    DataSource dtsOpcao;
    DataSource dtsMaoObra;
    DataSource dtsSalao;
    DataSource dtsObsExt;
    /// @}

    /// \name 4. List commands: filter, refresh, navigator, sort, search, parameters
    /// @{
    void sbtFiltroClick();
    void sbtVerificarClick() override;
    void dbgPadraoEnter();
    void dbgPadraoTitleClick(const QString& fieldName);
    void dbnPadraoClick();
    void sbtProcurarClick() override;
    void sbtParamOrcPadraoClick();
    /// @}

    /// \name 5. Insert and edit commands
    /// @{
    void sbtIncluirClick() override;
    void sbtAlterarClick() override;
    /// @}

    /// \name 6. Loading: the list, the current header and the details per page
    /// Hooks here are filled by the loading subsystem.
    /// @{
    void DadosOrcamento();
    void cdsOrcaFestaAfterScroll();
    void cdsOrcaFestaAfterInsert();
    void cdsOrcaFestaAfterCancel();
    void pgcPadraoChange() override;
    void loadWholeBudget();
    void loadLabour();
    void loadHalls();
    void loadObservation();
    /// @}

    /// \name 7. Header fields, price bases and the branch
    /// Lookups through the host's connection; search buttons write code and name.
    /// @{
    std::unique_ptr<TADOIBQuery> qryTpEvento, qryTpServ, qryPrecoBase, qryPesqTota, qryTurno,
        qryVd_TipoEvento, qryVd_TipoServ, qryVd_PrcBaseMO, qryPreBase, qryVd_PrcBase,
        qrySubGrupProd, qryVdSubGrupo, qryVdGrTotaProd, qryVd_Equipe, qryFilial, qryVd_Filial;
    DataSource dtsTpEvento, dtsTpServ, dtsTipo, dtsPrecoBase, dtsFilial, dtsPesqTota, dtsTurno,
        dtsSubGrupProd;
    // Pads the code to width, runs the query with it as param and tells whether
    // a row was found (an empty code is not looked up: false).
    static bool lookupCode(TADOIBQuery& query, const QString& param, const QString& code,
                           int width);
    void btpTpEventoAfterPesq(eventos::dataset::DataSet& picked);
    void btpTpServAfterPesq(eventos::dataset::DataSet& picked);
    void btpTipoBeforePesq();
    void btpTipoAfterPesq(eventos::dataset::DataSet& picked);
    void btnPrecoBaseAfterPesq(eventos::dataset::DataSet& picked);
    void sbtPreBaseAfterPesq(eventos::dataset::DataSet& picked);
    void btnPesqFilialAfterPesq(eventos::dataset::DataSet& picked);
    void panFilialEnter();
    void medCdFilialEnter();
    void medCdFilialChange();
    void medCdFilialExit();
    void panFilialExit();
    void Vd_Filial();
    void cdsOrcaFestaBeforePost();
    void dbeTpEventoExit();
    void dbeTpServExit();
    void dbeQtConvExit();
    void dbeTipoExit();
    void medDuracaoExit();
    void medDuracaoChange();
    // With check on an empty duration is an error (DUR_INF); off it reports nothing.
    void Vd_Duracao(bool check);
    // Off while a stored duration is written into the edit (screen/header/duration.h).
    bool medDuracaoChangeAttached = true;
    void dbePrecoBaseEnter();
    void dbePrecoBaseExit();
    void dbePreBaseEnter();
    void dbePreBaseExit();
    /// @}

    /// \name 8. Items: product lines, their checks and sums
    /// @{
    void dbgItensOrcaEditButtonClick(const QString& fieldName);
    void dbgItensOrcaColExit();
    bool dbgItensOrcaKeyPress(QKeyEvent* event);
    void cdsItemOrcaBeforeInsert();
    void cdsItemOrcaAfterInsert();
    void cdsItemOrcaBeforePost();
    void cdsItemOrcaAfterPost();
    void cdsItemOrcaAfterScroll();
    /// @}

    /// \name 9. Labour: lines per shift and the totals panel
    /// @{
    void dbgMaoObraEditButtonClick(const QString& fieldName);
    void dbgMaoObraColExit();
    void cdsMaoObraAfterInsert();
    void cdsMaoObraBeforePost();
    void cdsMaoObraAfterPost();
    void VrTotalMaoObra();
    /// @}

    /// \name 10. Halls and the hall value in the unit prices
    /// @{
    void dbgSalaoEditButtonClick(const QString& fieldName);
    void dbgSalaoColExit();
    void cdsSalaoAfterInsert();
    void cdsSalaoBeforePost();
    void cdsSalaoAfterPost();
    void spbConsSalPreItensClick();
    /// @}

    /// \name 11. Saving, cancelling, deleting
    /// @{
    void sbtConfirmarClick() override;
    void sbtCancelarClick() override;
    void sbtExcluirClick() override;
    void cdsObsExtBeforePost();
    void cdsObsExtAfterCancel();
    /// @}

  private:
    // The base form reports data-link changes while the layout is still being built.
    bool layoutBuilt_ = false;
    void buildLayout();
    void buildToolbarAndMenu();
    void buildBranchPanel();
    void buildListPage();
    void buildHeaderPage();
    void buildItemsPage();
    void buildLabourPage();
    void buildHallsPage();
    void buildObservationPage();
    void buildTabOrder();
    void wireDataSets();
    void wireSearchButtons();
    void detailStateChange(eventos::dataset::DataSet& detail);
};

// Opens the entry screen: creates it once per module and shows it again on
// later calls, restoring its window state.
void CriaLancamento();
void IniProc();

} // namespace eventos::screen
