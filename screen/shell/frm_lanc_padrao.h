#pragma once
// TfrmLancPadrao — "Lançamento do Orçamento Padrão" (screen ORE03300).
//
// The form keeps the shell, the budget list, the header record set, the
// parameters and the observation; each other subsystem is a part that owns
// its sets, lookups, widgets, flags and handlers, reached by accessor:
//
//   1. Lifecycle ............ shell/frm_lanc_padrao_lifecycle.cpp
//   2. Layout ............... shell/frm_lanc_padrao_layout.cpp
//   3. Modes and enabling ... shell/frm_lanc_padrao_modes.cpp
//   4. List commands ........ shell/frm_lanc_padrao_list.cpp
//   5. Insert and edit ...... shell/frm_lanc_padrao_commands.cpp
//   6. Loading .............. loading/frm_lanc_padrao_loading.cpp
//   7. Observation .......... shell/frm_lanc_padrao_observation.cpp
//   8. Print and copy ....... shell/frm_lanc_padrao_print.cpp (the printout: report/)
//   header() ... HeaderPart   header/header_part.h: fields, duration, branch, price bases
//   items() .... ItemsPart    items/items_part.h: product lines, sums, totals panel
//   labour() ... LabourPart   labour/labour_part.h: labour lines per shift
//   halls() .... HallsPart    halls/halls_part.h: halls, hall value into unit prices
//   saving() ... SavingPart   saving/saving_part.h: confirm, cancel, delete
//
// The unit-wide state (stFilial, boFiltro, Filtro, ...) is unit()
// (shell/unit_state.h).
#include "contracts/server_interface.h"
#include "platform/client/netconnection.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/formatpanel.h"
#include "platform/widgets/frmpadrao.h"
#include "screen/data/budget_sets.h"
#include "screen/halls/halls_part.h"
#include "screen/header/header_part.h"
#include "screen/items/items_part.h"
#include "screen/labour/labour_part.h"
#include "screen/saving/saving_part.h"
#include "screen/shell/enabling.h"
#include "screen/shell/unit_state.h"

#include <QAction>

namespace eventos::screen {

class TfrmLancPadrao : public eventos::widgets::TfrmPadrao, public FormSets {
    Q_OBJECT
  public:
    explicit TfrmLancPadrao(QWidget* parent = nullptr);
    ~TfrmLancPadrao() override;

    static constexpr const char* kScreenCode = "ORE03300";
    static const QString& caption(); // "Lançamento do Orçamento Padrão"

    /// \name The parts
    /// @{
    HeaderPart& header() { return header_; }
    ItemsPart& items() { return items_; }
    LabourPart& labour() { return labour_; }
    HallsPart& halls() { return halls_; }
    SavingPart& saving() { return saving_; }
    // Every record set of the screen, whichever part owns it.
    ScreenSets sets() { return ScreenSets(*this, header_, items_, labour_, halls_); }
    /// @}

    /// \name 1. Lifecycle
    /// Creation, activation and close; the server connection.
    /// @{
    void FormCreate() override;
    void FormActivate() override;
    void FormClose() override;
    void netLancPadraoBeforeConnect(eventos::client::TNetConnection& net);
    // The server interface, fetched from the connection for every call;
    // showErrors false leaves a failed reply to the caller to report.
    eventos::contracts::LancPadraoServer server(bool showErrors = true) {
        return eventos::contracts::LancPadraoServer(netLancPadrao, showErrors);
    }
    eventos::client::TNetConnection netLancPadrao;
    /// @}

    /// \name 2. Layout
    /// Toolbar entries of this screen; each part builds its own page.
    /// @{
    QAction* sbtFiltro = nullptr;
    QAction* sbtParamOrcPadrao = nullptr;
    QAction* spbConsSalPreItens = nullptr;
    QAction* sbtCopiarNovo = nullptr;
    QAction* mnuFiltrar = nullptr;
    QAction* mnuParamOrcPadrao = nullptr;
    QAction* mnuCopiarNovo = nullptr;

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
    // A detail set going into edit or insert puts the header into editing.
    void detailStateChange(dataset::DataSet& detail);
    // A detail line deleted puts the header into editing too.
    void detailDeleted();
    /// @}

    /// \name 4. List commands: filter, refresh, navigator, sort, search, parameters
    /// @{
    void sbtFiltroClick();
    void sbtVerificarClick() override;
    void dbgPadraoEnter();
    void dbgPadraoTitleClick(const QString& fieldName);
    void dbnPadraoClick();
    // Before anything moves the list's cursor or fetches it again: a budget
    // with unconfirmed changes is dropped only after the general cancel
    // question; "Não" ends the command silently with everything kept.
    void leaveBudgetForList();
    void sbtProcurarClick() override;
    void sbtParamOrcPadraoClick();
    /// @}

    /// \name 5. Insert and edit commands
    /// @{
    void sbtIncluirClick() override;
    void sbtAlterarClick() override;
    /// @}

    /// \name 6. Loading: the list, the current header and the details per page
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

    /// \name 7. Observation
    /// @{
    QWidget* tshObservacao = nullptr;
    eventos::widgets::TFormatPanel* fmpObsExt = nullptr;
    eventos::widgets::TDBRichEdit* memObsExt = nullptr;
    dataset::DataSource dtsObsExt;
    void dtsObsExtStateChange();
    void cdsObsExtBeforePost();
    void cdsObsExtAfterCancel();
    /// @}

    /// \name 8. Print and copy
    /// The budget shown as the customer receives it, in a print preview; a
    /// new budget in insert mode holding a copy of the one shown.
    /// @{
    void sbtImprimirClick() override;
    void sbtCopiarNovoClick();
    /// @}

    /// \name Saving (the saving part does the work)
    /// @{
    void sbtConfirmarClick() override;
    void sbtCancelarClick() override;
    void sbtExcluirClick() override;
    /// @}

  private:
    // The parts hold a reference to the form: built after its own members.
    HeaderPart header_{*this};
    ItemsPart items_{*this};
    LabourPart labour_{*this};
    HallsPart halls_{*this};
    SavingPart saving_{*this};
    // The base form reports data-link changes while the layout is still being built.
    bool layoutBuilt_ = false;
    // The filter command is running: the list grid's focus must not open it again.
    bool filterRunning_ = false;
    void buildLayout();
    void buildToolbarAndMenu();
    void buildListPage();
    void buildObservationPage();
    void wireDataSets();
};

// Opens the entry screen: creates it once per module and shows it again on
// later calls, restoring its window state.
void CriaLancamento();
void IniProc();

} // namespace eventos::screen
