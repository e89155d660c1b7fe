// TfrmLancPadrao: the layout of the screen, its pages and the tab order.
#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace eventos::screen {

using eventos::widgets::ColumnDef;

namespace {

// The body of a page: the page's own layout when the base form gave it one.
QBoxLayout* pageBody(QWidget* page) {
    if (auto* box = qobject_cast<QBoxLayout*>(page->layout()))
        return box;
    auto* holder = new QWidget(page);
    if (page->layout())
        page->layout()->addWidget(holder);
    else
        (new QVBoxLayout(page))->addWidget(holder);
    return new QVBoxLayout(holder);
}

QLineEdit* nameBox(QWidget* parent, const char* name, int width) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setMinimumWidth(width);
    return box;
}

TDBEdit* boundEdit(QWidget* parent, const char* name, DataSource* source, const char* field,
                   int width) {
    auto* edit = new TDBEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDataSource(source);
    edit->setDataField(QString::fromLatin1(field));
    edit->setFixedWidth(width);
    return edit;
}

TBtnPesquisa* searchButton(QWidget* parent, const char* name, QWidget* associate,
                           const QString& title, const QString& emptyError) {
    auto* button = new TBtnPesquisa(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAssociate(associate);
    button->Title = title;
    button->EmptyError = emptyError;
    button->setToolTip(QStringLiteral("Pesquisar"));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

TNumberEdit* totalBox(QWidget* parent, const char* name) {
    auto* edit = new TNumberEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDecimals(2);
    edit->setThousands(false);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(100);
    edit->SetNumber(0);
    return edit;
}

QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

const QString& TfrmLancPadrao::caption() {
    static const QString text = QStringLiteral("Lançamento do Orçamento Padrão");
    return text;
}

void TfrmLancPadrao::buildLayout() {
    setWindowTitle(caption());
    resize(970, 464);
    buildToolbarAndMenu();
    buildBranchPanel();
    buildListPage();
    buildHeaderPage();
    tshItens = addPage(QStringLiteral("tshItens"), QStringLiteral("Itens"));
    tshMaoObra = addPage(QStringLiteral("tshMaoObra"), QStringLiteral("Mão de Obra"));
    tshDadosAdic = addPage(QStringLiteral("tshDadosAdic"), QStringLiteral("Dados Adicionais"));
    tshObservacao = addPage(QStringLiteral("tshObservacao"), QStringLiteral("Observação Externa"));
    buildItemsPage();
    buildLabourPage();
    buildHallsPage();
    buildObservationPage();
    buildTabOrder();
}

void TfrmLancPadrao::buildToolbarAndMenu() {
    sbtFiltro = addToolButton(QStringLiteral("sbtFiltro"), QStringLiteral("Filtrar"),
                              QStringLiteral("Filtrar"), /*enabled=*/false);
    sbtParamOrcPadrao =
        addToolButton(QStringLiteral("sbtParamOrcPadrao"), QStringLiteral("Parâmetros"),
                      QStringLiteral("Parâmetros do Orçamento Padrão"), /*enabled=*/false);
    spbConsSalPreItens = addToolButton(
        QStringLiteral("spbConsSalPreItens"), QStringLiteral("Salão nos itens"),
        QStringLiteral("Valor do salão compõe valor unitário dos itens"), /*enabled=*/false);
    sbtImprimir->setEnabled(false);

    mnuFiltrar = addMenuEntry(QStringLiteral("&Filtrar"), QKeySequence(Qt::CTRL | Qt::Key_L),
                              sbtFiltro, /*separatorBefore=*/true);
    mnuFiltrar->setObjectName(QStringLiteral("mnuFiltrar"));
    mnuParamOrcPadrao = addMenuEntry(QStringLiteral("Parâmetros do &Orçamento Padrão"),
                                     QKeySequence(Qt::CTRL | Qt::Key_O), sbtParamOrcPadrao);
    mnuParamOrcPadrao->setObjectName(QStringLiteral("mnuParamOrcPadrao"));

    connect(sbtFiltro, &QAction::triggered, this,
            [this] { eventos::client::guard([this] { sbtFiltroClick(); }); });
    connect(sbtParamOrcPadrao, &QAction::triggered, this,
            [this] { eventos::client::guard([this] { sbtParamOrcPadraoClick(); }); });
    connect(spbConsSalPreItens, &QAction::triggered, this,
            [this] { eventos::client::guard([this] { spbConsSalPreItensClick(); }); });
}

void TfrmLancPadrao::buildBranchPanel() {
    panFilial = new QFrame(this);
    panFilial->setObjectName(QStringLiteral("panFilial"));
    auto* row = new QHBoxLayout(panFilial);
    row->setContentsMargins(6, 2, 6, 2);
    lblFilial = label(panFilial, QStringLiteral("Filial"), "lblFilial");
    medCdFilial = new TMaskEdit(panFilial);
    medCdFilial->setObjectName(QStringLiteral("medCdFilial"));
    medCdFilial->setEditMask(QStringLiteral(">aaaa;0; "));
    medCdFilial->setFixedWidth(50);
    btnPesqFilial = searchButton(panFilial, "btnPesqFilial", medCdFilial, QString(),
                                 eventos::contracts::empty_error::filial);
    edtNmFilial = nameBox(panFilial, "edtNmFilial", 250);
    lblFilial->setBuddy(medCdFilial);
    row->addWidget(lblFilial);
    row->addWidget(medCdFilial);
    row->addWidget(btnPesqFilial);
    row->addWidget(edtNmFilial);
    row->addStretch(1);

    // Under the toolbar, above the page control.
    if (auto* box = qobject_cast<QBoxLayout*>(pgcPadrao->parentWidget()->layout())) {
        const int at = box->indexOf(pgcPadrao);
        box->insertWidget(at < 0 ? 0 : at, panFilial);
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        box->insertWidget(qMax(0, box->indexOf(pgcPadrao)), panFilial);
    }
}

void TfrmLancPadrao::buildListPage() {
    dbgPadrao->setColumns({
        ColumnDef::of(QStringLiteral("NMTIPOEVENTO"), QString(), 147),
        ColumnDef::of(QStringLiteral("NMTPSERVEVEN"), QStringLiteral("Tipo de Serviço"), 199),
        ColumnDef::of(QStringLiteral("QTCONVORCEVE"), QStringLiteral("Qt. Convidados"), 88)
            .titleAligned(Qt::AlignRight | Qt::AlignVCenter),
        ColumnDef::of(QStringLiteral("DSTITUORCEVE"), QStringLiteral("Título"), 300),
        ColumnDef::of(QStringLiteral("NMTPRECEOREV"), QStringLiteral("Tipo"), 112),
        ColumnDef::of(QStringLiteral("NRORCAEVENTO"), QStringLiteral("Nr. Orçamento")),
    });
    dbgPadrao->setGridReadOnly(true);
    setNavigatorField(QStringLiteral("NRORCADSTITU"));
}

void TfrmLancPadrao::buildHeaderPage() {
    auto* body = pageBody(tshFormulario);
    auto* form = new QWidget(tshFormulario);
    form->setObjectName(QStringLiteral("panFormulario"));
    auto* grid = new QGridLayout(form);
    body->addWidget(form);
    body->addStretch(1);

    dbeTpEvento = boundEdit(form, "dbeTpEvento", dtsPadrao, "CDTIPOEVENTO", 40);
    dbeTpEvento->setMaxLength(3);
    btpTpEvento = searchButton(form, "btpTpEvento", dbeTpEvento, QStringLiteral("Tipo de Evento"),
                               eventos::contracts::empty_error::tpEvento);
    edtTpEvento = nameBox(form, "edtTpEvento", 250);

    dbeTpServ = boundEdit(form, "dbeTpServ", dtsPadrao, "CDTPSERVEVEN", 40);
    dbeTpServ->setMaxLength(3);
    btpTpServ = searchButton(form, "btpTpServ", dbeTpServ, QStringLiteral("Tipo de Serviço"),
                             eventos::contracts::empty_error::tpServ);
    edtTpServ = nameBox(form, "edtTpServ", 250);

    dbeQtConv = boundEdit(form, "dbeQtConv", dtsPadrao, "QTCONVORCEVE", 80);
    dbeQtConv->setMaxLength(10);

    dbeTipo = boundEdit(form, "dbeTipo", dtsPadrao, "CDTPRECEOREV", 40);
    dbeTipo->setMaxLength(2);
    btpTipo = searchButton(form, "btpTipo", dbeTipo, QStringLiteral("Tipo de Recebimento"),
                           eventos::contracts::empty_error::tipoRecebimento);
    edtTipo = nameBox(form, "edtTipo", 250);

    medDuracao = new TMaskEdit(form);
    medDuracao->setObjectName(QStringLiteral("medDuracao"));
    medDuracao->setEditMask(QStringLiteral("99:99;0; "));
    medDuracao->setFixedWidth(50);

    dbeTitulo = boundEdit(form, "dbeTitulo", dtsPadrao, "DSTITUORCEVE", 500);
    dbeTitulo->setMaxLength(100);

    struct Row {
        const QString text;
        QWidget* code;
        QWidget* button;
        QWidget* name;
    };
    const Row rows[] = {
        {QStringLiteral("Tipo de Evento"), dbeTpEvento, btpTpEvento, edtTpEvento},
        {QStringLiteral("Tipo de Serviço"), dbeTpServ, btpTpServ, edtTpServ},
        {QStringLiteral("Qt. Convidados"), dbeQtConv, nullptr, nullptr},
        {QStringLiteral("Tipo de Recebimento"), dbeTipo, btpTipo, edtTipo},
        {QStringLiteral("Duração"), medDuracao, nullptr, nullptr},
        {QStringLiteral("Título"), dbeTitulo, nullptr, nullptr},
    };
    int r = 0;
    for (const Row& row : rows) {
        QLabel* l = label(form, row.text);
        l->setBuddy(row.code);
        grid->addWidget(l, r, 0);
        if (row.button) {
            grid->addWidget(row.code, r, 1);
            grid->addWidget(row.button, r, 2);
            grid->addWidget(row.name, r, 3);
        } else {
            grid->addWidget(row.code, r, 1, 1, row.code == dbeTitulo ? 3 : 1, Qt::AlignLeft);
        }
        ++r;
    }
    grid->setColumnStretch(4, 1);
}

void TfrmLancPadrao::buildItemsPage() {
    auto* body = pageBody(tshItens);

    panPrecoBase = new QFrame(tshItens);
    panPrecoBase->setObjectName(QStringLiteral("panPrecoBase"));
    auto* bar = new QHBoxLayout(panPrecoBase);
    bar->setContentsMargins(0, 0, 0, 0);
    lblPrecoBase = label(panPrecoBase, QStringLiteral("Preço Base"), "lblPrecoBase");
    dbePrecoBase = boundEdit(panPrecoBase, "dbePrecoBase", dtsPadrao, "CDPRECOBASE", 40);
    dbePrecoBase->setMaxLength(2);
    btnPrecoBase =
        searchButton(panPrecoBase, "btnPrecoBase", dbePrecoBase, QStringLiteral("Preço Base"),
                     eventos::contracts::empty_error::precoBase);
    edtPrecoBase = nameBox(panPrecoBase, "edtPrecoBase", 250);
    lblPrecoBase->setBuddy(dbePrecoBase);
    bar->addWidget(lblPrecoBase);
    bar->addWidget(dbePrecoBase);
    bar->addWidget(btnPrecoBase);
    bar->addWidget(edtPrecoBase);
    bar->addStretch(1);
    body->addWidget(panPrecoBase);

    auto* middle = new QHBoxLayout;
    dbgItensOrca = new TDBGrid(tshItens);
    dbgItensOrca->setObjectName(QStringLiteral("dbgItensOrca"));
    dbgItensOrca->setDataSource(&dtsItemOrca);
    dbgItensOrca->setColumns({
        ColumnDef::of(QStringLiteral("CDARVPROD")).withButton(),
        ColumnDef::of(QStringLiteral("NMPRODUTO")).readOnlyColumn(),
        ColumnDef::of(QStringLiteral("CDSUBGRPRODREL")).withButton(),
        ColumnDef::of(QStringLiteral("QTITEMORCEVE")),
        ColumnDef::of(QStringLiteral("SGUNIDADE")),
        ColumnDef::of(QStringLiteral("QTADICORCEVE")),
        ColumnDef::of(QStringLiteral("VRITEMORCEVE")),
        ColumnDef::of(QStringLiteral("VRDESCITOREV")),
        ColumnDef::of(QStringLiteral("VRACREITOREV")),
        ColumnDef::of(QStringLiteral("ValorTotal")).readOnlyColumn(),
        ColumnDef::of(QStringLiteral("CDGRTOTAPROD")).withButton(),
        ColumnDef::of(QStringLiteral("NROPCAITOREV")),
    });
    middle->addWidget(dbgItensOrca, 1);

    auto* side = new QVBoxLayout;
    dbgTotalizacao = new TDBGrid(tshItens);
    dbgTotalizacao->setObjectName(QStringLiteral("dbgTotalizacao"));
    dbgTotalizacao->setDataSource(&dtsTotalizacao);
    dbgTotalizacao->setColumns(
        {ColumnDef::of(QStringLiteral("CDGRTOTAPROD"), QStringLiteral("Tot")),
         ColumnDef::of(QStringLiteral("VRTOTAL"))});
    dbgTotalizacao->setGridReadOnly(true);
    dbgTotalizacao->setFixedWidth(170);
    dbgOpcao = new TDBGrid(tshItens);
    dbgOpcao->setObjectName(QStringLiteral("dbgOpcao"));
    dbgOpcao->setDataSource(&dtsOpcao);
    dbgOpcao->setColumns(
        {ColumnDef::of(QStringLiteral("NROPCAITOREV")), ColumnDef::of(QStringLiteral("VRTOTAL"))});
    dbgOpcao->setGridReadOnly(true);
    dbgOpcao->setFixedWidth(170);
    auto* legend = new QHBoxLayout;
    auto* green = new QFrame(tshItens);
    green->setObjectName(QStringLiteral("shpServico"));
    green->setFixedSize(14, 14);
    green->setStyleSheet(QStringLiteral("background-color: #00a000; border: 1px solid black;"));
    lblServico = label(tshItens, QStringLiteral("Serviço"), "lblServico");
    legend->addWidget(green);
    legend->addWidget(lblServico);
    legend->addStretch(1);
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
    const std::pair<QString, TNumberEdit*> totals[] = {
        {QStringLiteral("Total Itens"), nedTotalItem},
        {QStringLiteral("Mão de Obra"), nedVrMaoObra},
        {QStringLiteral("Salão"), nedTotSalao},
        {QStringLiteral("Total Líquido"), nedTotLiq},
    };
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

void TfrmLancPadrao::buildLabourPage() {
    auto* body = pageBody(tshMaoObra);
    auto* bar = new QHBoxLayout;
    QLabel* l = label(tshMaoObra, QStringLiteral("Preço Base"), "lblPreBase");
    dbePreBase = boundEdit(tshMaoObra, "dbePreBase", dtsPadrao, "CDPREBAMOBRA", 40);
    dbePreBase->setMaxLength(2);
    sbtPreBase = searchButton(tshMaoObra, "sbtPreBase", dbePreBase, QStringLiteral("Preço Base"),
                              eventos::contracts::empty_error::precoBase);
    edtPreBase = nameBox(tshMaoObra, "edtPreBase", 250);
    l->setBuddy(dbePreBase);
    bar->addWidget(l);
    bar->addWidget(dbePreBase);
    bar->addWidget(sbtPreBase);
    bar->addWidget(edtPreBase);
    bar->addStretch(1);
    body->addLayout(bar);

    dbgMaoObra = new TDBGrid(tshMaoObra);
    dbgMaoObra->setObjectName(QStringLiteral("dbgMaoObra"));
    dbgMaoObra->setDataSource(&dtsMaoObra);
    dbgMaoObra->setColumns({
        ColumnDef::of(QStringLiteral("NRTURNO")).withButton(),
        ColumnDef::of(QStringLiteral("DSTURNO")).readOnlyColumn(),
        ColumnDef::of(QStringLiteral("CDARVPROD")).withButton(),
        ColumnDef::of(QStringLiteral("NMPRODUTO")).readOnlyColumn(),
        ColumnDef::of(QStringLiteral("QTPRODMOBRA")),
        ColumnDef::of(QStringLiteral("CDGRTOTAPROD")).withButton(),
        ColumnDef::of(QStringLiteral("VRCOBRMOBRA")),
    });
    body->addWidget(dbgMaoObra, 1);
}

void TfrmLancPadrao::buildHallsPage() {
    auto* body = pageBody(tshDadosAdic);
    dbgSalao = new TDBGrid(tshDadosAdic);
    dbgSalao->setObjectName(QStringLiteral("dbgSalao"));
    dbgSalao->setDataSource(&dtsSalao);
    dbgSalao->setColumns({
        ColumnDef::of(QStringLiteral("CDSALAOEVEN")).withButton(),
        ColumnDef::of(QStringLiteral("NMSALAOEVEN")),
        // The field is hidden from search dialogs; the hall grid shows it itself.
        ColumnDef::of(QStringLiteral("VRCOBRSALAO"), QStringLiteral("Valor")),
    });
    body->addWidget(dbgSalao, 1);
}

void TfrmLancPadrao::buildObservationPage() {
    auto* body = pageBody(tshObservacao);
    fmpObsExt = new eventos::widgets::TFormatPanel(tshObservacao);
    fmpObsExt->setObjectName(QStringLiteral("fmpObsExt"));
    memObsExt = new TDBRichEdit(tshObservacao);
    memObsExt->setObjectName(QStringLiteral("memObsExt"));
    // Bound to cdsObsExt only once the observation is loaded.
    memObsExt->setDataField(QStringLiteral("TXOBSEXTOREV"));
    fmpObsExt->setEditor(memObsExt);
    const std::pair<QWidget*, const char*> hints[] = {
        {fmpObsExt->btnCopiar, "Copiar"},
        {fmpObsExt->btnColar, "Colar"},
        {fmpObsExt->btnVoltar, "Voltar"},
        {fmpObsExt->cbxFonte, "Fonte"},
        {fmpObsExt->cbxTamanho, "Tamanho"},
        {fmpObsExt->btnNegrito, "Negrito"},
        {fmpObsExt->btnItalico, "Itálico"},
        {fmpObsExt->btnSublinhado, "Sublinhado"},
        {fmpObsExt->btnEsquerda, "Alinhar à esquerda"},
        {fmpObsExt->btnCentro, "Alinhar centralizado"},
        {fmpObsExt->btnDireita, "Alinhar à direita"},
        {fmpObsExt->btnMarcador, "Marcador"},
        {fmpObsExt->btnCores, "Cores"},
    };
    for (const auto& [w, hint] : hints)
        if (w)
            w->setToolTip(QString::fromUtf8(hint));
    body->addWidget(fmpObsExt);
    body->addWidget(memObsExt, 1);
}

void TfrmLancPadrao::buildTabOrder() {
    // The branch comes before anything else on this screen.
    QWidget::setTabOrder(medCdFilial, pgcPadrao);
    QWidget::setTabOrder(pgcPadrao, dbgPadrao);
    QWidget::setTabOrder(dbeTpEvento, dbeTpServ);
    QWidget::setTabOrder(dbeTpServ, dbeQtConv);
    QWidget::setTabOrder(dbeQtConv, dbeTipo);
    QWidget::setTabOrder(dbeTipo, medDuracao);
    QWidget::setTabOrder(medDuracao, dbeTitulo);
    medCdFilial->setFocus(Qt::OtherFocusReason);
}

} // namespace eventos::screen
