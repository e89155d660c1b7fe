// The items part: product lines, their checks and their sums.
#include "screen/items/items_part.h"

#include "contracts/lookup_queries.h"
#include "platform/client/abort.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "screen/shell/layout_helpers.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>

#include <utility>

namespace eventos::screen {

using eventos::dataset::DataSet;
using eventos::widgets::ColumnDef;
using eventos::widgets::TDBGrid;
using namespace eventos::screen::layout;

namespace lk = eventos::contracts::lookup;

// Each data source points at a dataset held by this part: the cds members directly, the lookup
// ones inside their query objects, so the queries must exist before dataSet() is taken from them.
// The links are made here, ahead of buildPage(), which hands three of these sources to its grids.
ItemsPart::ItemsPart(TfrmLancPadrao& screen)
    : ScreenPart(screen), qryPesqTota(lk::qryPesqTota()), qrySubGrupProd(lk::qrySubGrupProd()),
      qryVdSubGrupo(lk::qryVdSubGrupo()), qryVdGrTotaProd(lk::qryVdGrTotaProd()) {
    dtsItemOrca.setDataSet(&cdsItemOrca);
    dtsTotalizacao.setDataSet(&cdsTotalizacao);
    dtsOpcao.setDataSet(&cdsOpcao);
    dtsPesqTota.setDataSet(&qryPesqTota->dataSet());
    dtsSubGrupProd.setDataSet(&qrySubGrupProd->dataSet());
    dtsPesqProd.setDataSet(&cdsPesqProd);
    dtsCustoPesqProd.setDataSet(&cdsCustoPesqProd);
}

ItemsPart::~ItemsPart() = default;

// Must run before wire(), which dereferences dbgItensOrca. Widgets are created with tshItens as
// parent, so Qt deletes them with the page. From top to bottom: the price base block built by the
// header part, the grids, then the totals row.
void ItemsPart::buildPage(QWidget* page) {
    tshItens = page;
    auto* body = pageBody(tshItens);

    body->addWidget(S.header().buildItemsPriceBase(tshItens));

    auto* middle = new QHBoxLayout;
    dbgItensOrca = new widgets::TDBGrid(tshItens);
    dbgItensOrca->setObjectName(QStringLiteral("dbgItensOrca"));
    dbgItensOrca->setDataSource(&dtsItemOrca);
    // The key filter and the drawing go by field name. A new number column gets the decimal-comma
    // rule only once it is also listed in numberColumns(), and stands to the right only once it is
    // in rightColumns().
    dbgItensOrca->setColumns({
        // Widths that let every column, the line total among them, show
        // without scrolling in the first-start window; the product name
        // takes what room is left.
        ColumnDef::of(QStringLiteral("CDARVPROD"), {}, 95).withButton(),
        ColumnDef::of(QStringLiteral("NMPRODUTO"), {}, 160).readOnlyColumn(),
        ColumnDef::of(QStringLiteral("CDSUBGRPRODREL"), {}, 135).withButton(),
        ColumnDef::of(QStringLiteral("QTITEMORCEVE")),
        // The product's unit, shown only: the line does not store one.
        ColumnDef::of(QStringLiteral("SGUNIDADE"), {}, 58).readOnlyColumn(),
        ColumnDef::of(QStringLiteral("QTADICORCEVE")),
        ColumnDef::of(QStringLiteral("VRITEMORCEVE")),
        ColumnDef::of(QStringLiteral("VRDESCITOREV")),
        ColumnDef::of(QStringLiteral("VRACREITOREV")),
        ColumnDef::of(QStringLiteral("ValorTotal")).readOnlyColumn(),
        ColumnDef::of(QStringLiteral("CDGRTOTAPROD")).withButton(),
        ColumnDef::of(QStringLiteral("NROPCAITOREV")),
    });
    // Section 1 is NMPRODUTO by its place in the list above, counted from 0. A column put in front
    // of it would take the stretch unless this index moves too.
    dbgItensOrca->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The grid's own colour is the info-tip background; its cells draw on it.
    QPalette itens = dbgItensOrca->palette();
    itens.setColor(QPalette::Base, itens.color(QPalette::ToolTipBase));
    // palette() gave a copy, so the changed colour reaches the grid only through this call.
    dbgItensOrca->setPalette(itens);
    // Only the item grid has a stretch factor in this row, so extra width goes to it while the
    // side grids stay at 184 pixels.
    middle->addWidget(dbgItensOrca, 1);

    auto* side = new QVBoxLayout;
    dbgTotalizacao = new widgets::TDBGrid(tshItens);
    dbgTotalizacao->setObjectName(QStringLiteral("dbgTotalizacao"));
    dbgTotalizacao->setDataSource(&dtsTotalizacao);
    dbgTotalizacao->setColumns(
        {ColumnDef::of(QStringLiteral("CDGRTOTAPROD"), QStringLiteral("Tot")),
         ColumnDef::of(QStringLiteral("VRTOTAL"))});
    dbgTotalizacao->setGridReadOnly(true);
    dbgTotalizacao->setFixedWidth(184);
    // The value takes the rest of the grid: a total of millions shows whole.
    dbgTotalizacao->horizontalHeader()->setStretchLastSection(true);
    dbgOpcao = new widgets::TDBGrid(tshItens);
    dbgOpcao->setObjectName(QStringLiteral("dbgOpcao"));
    dbgOpcao->setDataSource(&dtsOpcao);
    dbgOpcao->setColumns(
        {ColumnDef::of(QStringLiteral("NROPCAITOREV")), ColumnDef::of(QStringLiteral("VRTOTAL"))});
    dbgOpcao->setGridReadOnly(true);
    dbgOpcao->setFixedWidth(184);
    dbgOpcao->horizontalHeader()->setStretchLastSection(true);
    auto* legend = new QHBoxLayout;
    auto* green = new QFrame(tshItens);
    green->setObjectName(QStringLiteral("shpServico"));
    green->setFixedSize(14, 14);
    // The swatch has its own colour value; the cell text of service lines takes its green from
    // kServico in item_grid.cpp. A change of colour has to be made in both places.
    green->setStyleSheet(QStringLiteral("background-color: #00a000; border: 1px solid black;"));
    lblServico = label(tshItens, QStringLiteral("Serviço"), "lblServico");
    legend->addWidget(green);
    legend->addWidget(lblServico);
    legend->addStretch(1);
    // Equal factors share the spare height between the two sum grids; the legend below keeps its
    // natural height.
    side->addWidget(dbgTotalizacao, 1);
    side->addWidget(dbgOpcao, 1);
    side->addLayout(legend);
    middle->addLayout(side);
    body->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    auto* note = label(tshItens,
                       QStringLiteral("O valor dos produtos será atualizado no \n"
                                      "momento da importação do orçamento."),
                       "lblAviso");
    bottom->addWidget(note);
    bottom->addStretch(1);
    nedTotalItem = totalBox(tshItens, "nedTotalItem");
    nedVrMaoObra = totalBox(tshItens, "nedVrMaoObra");
    nedTotSalao = totalBox(tshItens, "nedTotSalao");
    nedTotLiq = totalBox(tshItens, "nedTotLiq");
    const std::pair<QString, widgets::TNumberEdit*> totals[] = {
        {QStringLiteral("Total Itens"), nedTotalItem},
        {QStringLiteral("Mão de Obra"), nedVrMaoObra},
        {QStringLiteral("Salão"), nedTotSalao},
        {QStringLiteral("Total Líquido"), nedTotLiq},
    };
    // The order of the array is the order on screen, left to right, and the stretch added before
    // it pushes the boxes to the right edge.
    for (const auto& [text, edit] : totals) {
        auto* column = new QVBoxLayout;
        QLabel* l = label(tshItens, text);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        l->setBuddy(edit);
        column->addWidget(l);
        column->addWidget(edit);
        bottom->addLayout(column);
    }
    body->addLayout(bottom);
}

// Call once the grid is built and cdsItemOrca has its fields, since several are looked up by name
// here. The signal connections use the screen as context, so Qt drops them when it is destroyed,
// and their handlers run inside guard; the hooks assigned to the dataset and the grid are not
// wrapped here.
void ItemsPart::wire() {
    using eventos::client::guard;
    QObject::connect(&dtsItemOrca, &dataset::DataSource::stateChange, &S,
                     [this] { guard([this] { dtsItemOrcaStateChange(); }); });
    cdsItemOrca.afterOpen = [this](DataSet&) { cdsItemOrcaAfterOpen(); };
    cdsItemOrca.beforeInsert = [this](DataSet&) { cdsItemOrcaBeforeInsert(); };
    cdsItemOrca.afterInsert = [this](DataSet&) { cdsItemOrcaAfterInsert(); };
    // The line's state is recorded while Insert and Edit can still be told apart. An edited line
    // keeps its former number: if NRITEMORCEVE went from 3 to 4, "3" is stored. An inserted line
    // stores an empty string.
    cdsItemOrca.beforePost = [this](DataSet& linhas) {
        posted_ = PostedLine{
            true, linhas.revision(), linhas.state() == dataset::State::Insert,
            linhas.state() == dataset::State::Edit
                ? linhas.fieldByName(QStringLiteral("NRITEMORCEVE")).oldValue().toString()
                : QString()};
        // Runs after the snapshot, so nothing this handler changes can alter the recorded revision
        // or state.
        cdsItemOrcaBeforePost();
    };
    // The sums per group and option and the totals panel follow every posted line.
    cdsItemOrca.afterPost = [this](DataSet&) { linePosted(); };
    cdsItemOrca.afterScroll = [this](DataSet&) { cdsItemOrcaAfterScroll(); };
    cdsItemOrca.afterDelete = [this](DataSet&) { S.detailDeleted(); };
    QObject::connect(dbgItensOrca, &TDBGrid::editButtonClicked, &S, [this](const QString& field) {
        guard([this, field] { dbgItensOrcaEditButtonClick(field); });
    });
    // The handler receives the field but no row. Cell drawing therefore uses displayText() for the
    // current row only and reads NMSUBGRPROD by row for the others.
    cdsItemOrca.fieldByName(QStringLiteral("CDSUBGRPRODREL")).onGetText =
        [this](const dataset::Field& f) { return cdsItemOrcaCDSUBGRPRODRELGetText(f); };
    dbgItensOrca->onColExit = [this](TDBGrid&) { dbgItensOrcaColExit(); };
    // A true result means the key is dropped, as with Vd_Virgula.
    dbgItensOrca->onKeyPress = [this](TDBGrid&, QKeyEvent* e) { return dbgItensOrcaKeyPress(e); };
    // Ctrl+Delete on the line is the toolbar's Excluir, question and all.
    dbgItensOrca->setDeleteByCommand(true);
    // Positions are looked up once because drawing needs them for every cell. They hold only while
    // the dataset keeps its field order, and must be set before the first cell is drawn.
    fTipo_ = cdsItemOrca.fieldByName(QStringLiteral("IDTIPOPRODOREV")).index();
    fNomeGrupo_ = cdsItemOrca.fieldByName(QStringLiteral("NMSUBGRPROD")).index();
    // The handler fills in the option's text, colours and alignment.
    dbgItensOrca->onDrawCell = [this](TDBGrid&, int row, const ColumnDef& column,
                                      QStyleOptionViewItem& option) {
        dbgItensOrcaDrawColumnCell(row, column, option);
    };
}

// What produtoConferido_ held in one state must not carry over to the next, so it is emptied
// before the screen reacts to the change.
void ItemsPart::dtsItemOrcaStateChange() {
    produtoConferido_.clear();
    S.detailStateChange(cdsItemOrca);
}

// These two values live in the shared unit state, not in the dataset, so each opening sets them
// back to their starting point.
void ItemsPart::cdsItemOrcaAfterOpen() {
    unit().boAlteraPreco = false;
    unit().stAltQtde = QStringLiteral("N");
}

// --- insert and edit commands ----------------------------------------------------

void ItemsPart::incluir() {
    // Focus and column are set first, so the new line starts with the grid on the product code.
    dbgItensOrca->setFocus(Qt::OtherFocusReason);
    dbgItensOrca->setSelectedField(QStringLiteral("CDARVPROD"));
    cdsItemOrca.insert();
}

void ItemsPart::alterar() {
    // Edit mode comes first: if edit() throws, neither the column nor the page is touched.
    cdsItemOrca.edit();
    // Moving to the product code is not the user leaving a column.
    focusColumn(QStringLiteral("CDARVPROD"));
    S.pgcPadraoChange();
}

// Nothing here clears boReposiciona, so while it stays set each showing of the page locates the
// code again. The result of locate is not used, and an empty code skips the search.
void ItemsPart::pageShown() {
    const UnitState& u = unit();
    if (u.boReposiciona && !u.stReposArvProd.isEmpty())
        cdsItemOrca.locate(QStringLiteral("CDARVPROD"), {u.stReposArvProd});
}

} // namespace eventos::screen
