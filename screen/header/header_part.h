#pragma once
// The header part of the standard-budget screen: the header fields and their
// lookups, the event duration, the branch panel and the two price bases.
//
// Implementations: header/header_part.cpp (fields, checks, the header's
// post, search buttons), header/repricing.cpp (price bases and re-pricing),
// header/duration.cpp (the duration edit), header/branch.cpp (the branch
// panel).
#include "platform/client/lookupquery.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/btnpesquisa.h"
#include "platform/widgets/dbcontrols.h"
#include "screen/data/budget_sets.h"
#include "screen/shell/screen_part.h"

#include <memory>

class QFrame;
class QHBoxLayout;
class QKeyEvent;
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
    // Every header check in order; a new header gets its number last.
    void cdsOrcaFestaBeforePost();
    void dbeTpEventoChange();
    void dbeTpEventoExit();
    void dbeTpServChange();
    void dbeTpServExit();
    // True swallows the key: a standard budget's guests are digits only.
    bool dbeQtConvKeyPress(const QKeyEvent& event);
    void dbeQtConvExit();
    void dbeTipoChange();
    void dbeTipoExit();

    // Each acts only while the header is edited or inserted: pads the typed
    // code, looks it up and shows the stored code and its name; a failure
    // brings the header page to the front with the focus in the field.
    void Vd_TipoEvento();
    void Vd_TipoServico();
    void Vd_CdTipoRece();
    // ask: an existing budget whose guests changed asks QT_CONV and records
    // the answers in boAlteraPreco and stAltQtde.
    void Vd_QuantConv(bool ask);

    // Whether the header is one the server already holds: neither being
    // inserted nor a new budget posted here and not yet confirmed.
    bool isStoredBudget() const;
    // The guests as the budget was loaded or last confirmed.
    QVariant storedGuests() const;
    // A new budget copied from a stored one carries the source's prices, which
    // belong to the source's guests: other guests ask QT_CONV as a stored
    // budget does, and the agreed re-pricing runs once the copy is stored.
    void copiedWithGuests(const QVariant& guests) { copiedGuests_ = guests; }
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
    void dbePrecoBaseChange();
    void dbePrecoBaseExit();
    void dbePreBaseEnter();
    void dbePreBaseChange();
    void dbePreBaseExit();
    void Vd_PrecoBase();
    void Vd_PreBaseMO();
    /// @}

    /// \name Re-pricing (header/repricing.cpp)
    /// An existing budget whose price base changes takes the new base's
    /// prices on every line, under the busy indicator; what has no price is
    /// listed on ORE00610. All prices are asked for before any line changes,
    /// and the lines are written without their own checks (a product absent
    /// from the new base would stop them halfway): the whole re-pricing
    /// happens or nothing changes.
    /// @{
    // Re-prices when the code differs from the one before (after the lookup
    // wrote the stored code), the budget is being edited and the code is not
    // empty.
    void repriceIfChanged(bool products, const QString& before);
    void repriceProducts();
    void repriceLabour();
    /// @}

  private:
    // The budget (branch, number) and guests the re-pricing consent was given
    // for; another budget, or the guests back as stored, withdraws it.
    QString consentKey_;
    QVariant consentGuests_;
    QVariant copiedGuests_; // see copiedWithGuests; null for any other new budget
    void forgetConsentElsewhere();
    // The header's post is running: the edits' exit checks stand aside.
    bool posting_ = false;
    // The focus coming back to the branch after a cancelled filter is no new
    // entry: the list the filter command just fetched stays.
    bool backFromFilter_ = false;
};

} // namespace eventos::screen
