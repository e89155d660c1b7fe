// TfrmLancPadrao: the layout of the shell, the list page and the observation page;
// each part builds its own page.
#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "screen/shell/layout_helpers.h"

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
using eventos::widgets::TDBRichEdit;
using namespace eventos::screen::layout;

// The text is built on the first call and kept for the life of the program, so callers may hold on
// to the reference.
const QString& TfrmLancPadrao::caption() {
    static const QString text = QStringLiteral("Lançamento do Orçamento Padrão");
    return text;
}

// The order matters: the toolbar and the empty pages come first, then the parts fill the pages
// they are handed, and the tab order is built last, when the input widgets of the pages exist.
void TfrmLancPadrao::buildLayout() {
    setWindowTitle(caption());
    resize(970, 464);
    buildToolbarAndMenu();
    header_.buildBranchPanel();
    buildListPage();
    header_.buildPage(tshFormulario);
    QWidget* tshItens = addPage(QStringLiteral("tshItens"), QStringLiteral("Itens"));
    QWidget* tshMaoObra = addPage(QStringLiteral("tshMaoObra"), QStringLiteral("Mão de Obra"));
    QWidget* tshDadosAdic =
        addPage(QStringLiteral("tshDadosAdic"), QStringLiteral("Dados Adicionais"));
    // The form keeps this page itself. The three pages above go to their parts, where page() looks
    // them up again.
    tshObservacao = addPage(QStringLiteral("tshObservacao"), QStringLiteral("Observação Externa"));
    items_.buildPage(tshItens);
    labour_.buildPage(tshMaoObra);
    halls_.buildPage(tshDadosAdic);
    buildObservationPage();
    header_.buildTabOrder();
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
    sbtCopiarNovo = addToolButton(QStringLiteral("sbtCopiarNovo"), QStringLiteral("Copiar como novo"),
                                  QStringLiteral("Copiar como novo (Ctrl+Shift+I)"),
                                  /*enabled=*/false);
    sbtImprimir->setEnabled(false);

    mnuFiltrar = addMenuEntry(QStringLiteral("&Filtrar"), QKeySequence(Qt::CTRL | Qt::Key_L),
                              sbtFiltro, /*separatorBefore=*/true);
    mnuFiltrar->setObjectName(QStringLiteral("mnuFiltrar"));
    mnuParamOrcPadrao = addMenuEntry(QStringLiteral("Parâmetros do &Orçamento Padrão"),
                                     QKeySequence(Qt::CTRL | Qt::Key_O), sbtParamOrcPadrao);
    mnuParamOrcPadrao->setObjectName(QStringLiteral("mnuParamOrcPadrao"));
    mnuCopiarNovo = addMenuEntry(QStringLiteral("Copiar como &novo"),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), sbtCopiarNovo);
    mnuCopiarNovo->setObjectName(QStringLiteral("mnuCopiarNovo"));

    connect(sbtFiltro, &QAction::triggered, this,
            [this] { eventos::client::guard([this] { sbtFiltroClick(); }); });
    connect(sbtParamOrcPadrao, &QAction::triggered, this,
            [this] { eventos::client::guard([this] { sbtParamOrcPadraoClick(); }); });
    connect(sbtCopiarNovo, &QAction::triggered, this,
            [this] { eventos::client::guard([this] { sbtCopiarNovoClick(); }); });
    connect(spbConsSalPreItens, &QAction::triggered, this,
            [this] { eventos::client::guard([this] { halls_.spbConsSalPreItensClick(); }); });
}

void TfrmLancPadrao::buildListPage() {
    // The field names also serve as sort keys: a click on a title hands its field to
    // dbgPadraoTitleClick, which makes it the index of the list.
    dbgPadrao->setColumns({
        ColumnDef::of(QStringLiteral("NMTIPOEVENTO"), QString(), 147),
        ColumnDef::of(QStringLiteral("NMTPSERVEVEN"), QStringLiteral("Tipo de Serviço"), 199),
        ColumnDef::of(QStringLiteral("QTCONVORCEVE"), QStringLiteral("Qt. Convidados"), 88)
            .titleAligned(Qt::AlignRight | Qt::AlignVCenter),
        ColumnDef::of(QStringLiteral("DSTITUORCEVE"), QStringLiteral("Título"), 300),
        ColumnDef::of(QStringLiteral("NMTPRECEOREV"), QStringLiteral("Tipo"), 112),
        ColumnDef::of(QStringLiteral("NRORCAEVENTO"), QStringLiteral("Nr. Orçamento")),
    });
    // Rows are picked here, not typed into; changes to a budget go through the insert and edit
    // commands.
    dbgPadrao->setGridReadOnly(true);
    setNavigatorField(QStringLiteral("NRORCADSTITU"));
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
    // A control the panel does not have is null and is skipped. The hints are plain UTF-8 bytes,
    // hence fromUtf8: the á of Itálico takes two bytes and would show as two characters if read as
    // Latin-1.
    for (const auto& [w, hint] : hints)
        if (w)
            w->setToolTip(QString::fromUtf8(hint));
    body->addWidget(fmpObsExt);
    // The stretch of 1 gives the spare height to the editor, while the format panel keeps its own.
    body->addWidget(memObsExt, 1);
}

} // namespace eventos::screen
