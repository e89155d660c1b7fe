#pragma once
// The items part of the standard-budget screen: the product lines, their
// work copy and numbering, the sums per totalisation group and per option, the
// item grid and the totals panel under it.
//
// Implementations: items/items_part.cpp (building, wiring, commands),
// items/search.cpp (the searches), items/lines.cpp (numbering, defaults and
// checks), items/sums.cpp (the sums per group and option), items/item_grid.cpp
// (drawing and keys), items/totals_panel.cpp (the totals panel),
// items/decimal_comma.cpp (the decimal-comma rule shared with the labour grid).
#include "platform/client/lookupquery.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/dbgrid.h"
#include "screen/data/budget_sets.h"
#include "screen/items/sums.h"
#include "screen/shell/screen_part.h"

#include <QHash>
#include <QPalette>

#include <memory>

class QKeyEvent;
class QStyleOptionViewItem;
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
    dataset::DataSource dtsItemOrca, dtsTotalizacao, dtsOpcao, dtsPesqTota, dtsSubGrupProd,
        dtsPesqProd, dtsCustoPesqProd;
    widgets::TDBGrid* dbgItensOrca = nullptr;
    widgets::TDBGrid* dbgTotalizacao = nullptr;
    widgets::TDBGrid* dbgOpcao = nullptr;
    QLabel* lblServico = nullptr;

    void dtsItemOrcaStateChange();
    void cdsItemOrcaAfterOpen();
    /// @}

    /// \name Product search and line creation (items/search.cpp)
    /// The three cell buttons of the item grid (also F9). A cancelled pick
    /// leaves the line, and the set's state, as they were.
    /// @{
    void dbgItensOrcaEditButtonClick(const QString& fieldName);
    // Products priced in the budget's price base, or with their cost when the
    // unit price comes from the cost (IDORIGPRUNITORE "C").
    void PesquisaProduto();
    // Report groups of the parameters' product group (GRREL_N_PARAM without one).
    void PesquisaGrupoRelatorio();
    void PesquisaTotalizacao();
    // The report group of the line's product (or of the product-tree code
    // given), from the server; kept when it has none.
    void PreencheGrupoRelatorio();
    void PreencheGrupoRelatorio(const QString& cdArvProd);
    // Unit prices from the product cost rather than from a price base.
    bool custoComoPreco() const;
    /// @}

    /// \name Line validation (items/lines.cpp)
    /// Each check either completes or shows its message (with the Itens page in
    /// front and the focus on its column) and ends the action that ran it.
    /// @{
    void cdsItemOrcaBeforeInsert();
    void cdsItemOrcaAfterInsert();
    void cdsItemOrcaBeforePost();
    void cdsItemOrcaAfterScroll();
    void dbgItensOrcaColExit();
    void Vd_CdProduto();
    void Vd_SubGrupo();
    void Vd_Quantidade();
    void Vd_GrTotaItem();
    // The report group reads as its name, and as its code while its cell is edited.
    QString cdsItemOrcaCDSUBGRPRODRELGetText(const dataset::Field& field) const;
    /// @}

    /// \name Sums and the item grid (items/sums.cpp, items/item_grid.cpp)
    /// @{
    // After a deleted line or a re-pricing: the work copy made again and the
    // sums per totalisation group and per option rebuilt from it.
    void cdsItemOrcaAfterPost();
    void RefazTotais();
    void dbgItensOrcaDrawColumnCell(int row, const widgets::ColumnDef& column,
                                    QStyleOptionViewItem& option);
    // Character keys: the decimal-comma rule, no exponent letters, no signs.
    bool dbgItensOrcaKeyPress(QKeyEvent* event);
    // Delete does nothing in the grid: lines go only through the screen's
    // delete command, which Ctrl+Delete runs from here as from the toolbar.
    bool dbgItensOrcaKeyDown(QKeyEvent* event);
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
    // The four totals from the work copies as they stand.
    void MostraTotais();
    /// @}

  private:
    // The focus on a column of the line, without the exit check of the column left.
    void focusColumn(const QString& fieldName);
    // The Itens page in front, the focus on the column, then the message.
    [[noreturn]] void failAt(const QString& fieldName, const QString& message);
    // A browsing line into edit; an empty set starts its first line instead.
    void editLine();
    // The line's value of a field before the edit under way (null for a new line).
    QVariant valorAntesDaEdicao(const QString& fieldName) const;
    // The line's value as last read from the server or saved (null for a line
    // not stored yet).
    QVariant valorGravado(const QString& fieldName) const;
    // The work copy cdsItemOrcaAux kept in step with the lines post by post
    // (items/work_copy.cpp): a posted line is written into it and its sums
    // change by the line's difference, instead of the copy being made again
    // from every line. Whenever the copy was changed some other way, filtered
    // otherwise, or the line cannot be matched, the copy is made again.
    struct PostedLine {
        bool armed = false;   // set before the post of a line, taken after it
        quint64 revision = 0; // of cdsItemOrca before the post
        bool insert = false;
        QString key; // NRITEMORCEVE before the edit
    };
    void refreshItemsWorkCopy(); // the copy made again, its sums and rows with it
    bool sumsCurrent() const;    // sums_ and rows_ describe the copy as it stands
    bool stepWorkCopy(const PostedLine& posted);
    void linePosted();
    PostedLine posted_;
    LineSums sums_;
    QHash<QString, int> rows_; // NRITEMORCEVE -> row of the copy
    QString copyFilter_;
    quint64 copyRevision_ = 0;
    bool copyInStep_ = false;
    // What the product check reads of the line and the screen, and that
    // signature as the last check that passed left it (empty: none since the
    // line's state last changed).
    QString assinaturaProduto() const;
    QString produtoConferido_;
    // A report-group code as it will be stored (padded; empty stays empty).
    static QString grupoComoGravado(const QString& grupo);
    // Another line of the budget on screen holds the product in the line's
    // report group and option.
    bool produtoRepetido(const QString& cdProduto) const;
    // Cell palettes of ordinary and service lines, for the grid's palette of key paletteKey_.
    QPalette paletteLinha_, paletteServico_;
    qint64 paletteKey_ = 0;
    // Fields every cell reads: the product type and the report group's name.
    int fTipo_ = -1, fNomeGrupo_ = -1;
};

// Discount of a product at its list price: the percentage of quantity x price,
// the product taken first, in extended precision, kept unrounded.
double DescontoProduto(double percentual, double quantidade, double preco);

} // namespace eventos::screen
