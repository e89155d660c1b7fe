// The header part: header fields, price bases and the search buttons that
// offer the lookup tables.
#include "screen/header/header_part.h"

#include "contracts/lookup_queries.h"
#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/client/netconnection.h"
#include "screen/header/branch.h"
#include "screen/header/duration.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "screen/shell/layout_helpers.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace eventos::screen {

using eventos::client::Ajusta;
using eventos::client::EmptyString;
using eventos::dataset::DataSet;
using eventos::dataset::State;
using eventos::widgets::TBtnPesquisa;
using eventos::widgets::TMaskEdit;
using namespace eventos::screen::layout;

namespace lk = eventos::contracts::lookup;

bool ScreenPart::lookupCode(client::TADOIBQuery& query, const QString& param, const QString& code,
                            int width) {
    if (EmptyString(code))
        return false;
    query.Close();
    // Codes are stored zero-padded: "1" is looked up as "001".
    query.ParamByName(param).setAsString(Ajusta(code, width));
    query.Open();
    return !query.IsEmpty();
}

namespace {

// A pick from a search button edits the header it lands in.
void editHeader(DataSet& header) {
    if (header.active() && !header.isEditing())
        header.edit();
}

QString text(const DataSet& set, const char* field) {
    return fieldText(set, QString::fromLatin1(field));
}

void setField(DataSet& set, const char* field, const QString& value) {
    set.fieldByName(QString::fromLatin1(field)).setAsString(value);
}

// While a stored duration is written into the edit, typing is not what
// happens; the reaction comes back also when showing the header fails.
class DurationChangeOff {
  public:
    explicit DurationChangeOff(bool& attached) : attached_(attached), was_(attached) {
        attached_ = false;
    }
    ~DurationChangeOff() { attached_ = was_; }
    DurationChangeOff(const DurationChangeOff&) = delete;
    DurationChangeOff& operator=(const DurationChangeOff&) = delete;

  private:
    bool& attached_;
    bool was_;
};

} // namespace

HeaderPart::HeaderPart(TfrmLancPadrao& screen)
    : ScreenPart(screen), qryTpEvento(lk::qryTpEvento()), qryTpServ(lk::qryTpServ()),
      qryPrecoBase(lk::qryPrecoBase()), qryVd_TipoEvento(lk::qryVd_TipoEvento()),
      qryVd_TipoServ(lk::qryVd_TipoServ()), qryVd_PrcBaseMO(lk::qryVd_PrcBaseMO()),
      qryPreBase(lk::qryPreBase()), qryVd_PrcBase(lk::qryVd_PrcBase()), qryFilial(lk::qryFilial()),
      qryVd_Filial(lk::qryVd_Filial()) {
    dtsTpEvento.setDataSet(&qryTpEvento->dataSet());
    dtsTpServ.setDataSet(&qryTpServ->dataSet());
    dtsTipo.setDataSet(&cdsTipo);
    dtsPrecoBase.setDataSet(&qryPrecoBase->dataSet());
    dtsFilial.setDataSet(&qryFilial->dataSet());
}

HeaderPart::~HeaderPart() = default;

// --- building ---------------------------------------------------------------------

void HeaderPart::buildPage(QWidget* tshFormulario) {
    auto* body = pageBody(tshFormulario);
    auto* form = new QWidget(tshFormulario);
    form->setObjectName(QStringLiteral("panFormulario"));
    auto* grid = new QGridLayout(form);
    body->addWidget(form);
    body->addStretch(1);

    dbeTpEvento = boundEdit(form, "dbeTpEvento", S.dtsPadrao, "CDTIPOEVENTO", 40);
    dbeTpEvento->setMaxLength(3);
    btpTpEvento = searchButton(form, "btpTpEvento", dbeTpEvento, QStringLiteral("Tipo de Evento"),
                               eventos::contracts::empty_error::tpEvento);
    edtTpEvento = nameBox(form, "edtTpEvento", 250);

    dbeTpServ = boundEdit(form, "dbeTpServ", S.dtsPadrao, "CDTPSERVEVEN", 40);
    dbeTpServ->setMaxLength(3);
    btpTpServ = searchButton(form, "btpTpServ", dbeTpServ, QStringLiteral("Tipo de Serviço"),
                             eventos::contracts::empty_error::tpServ);
    edtTpServ = nameBox(form, "edtTpServ", 250);

    dbeQtConv = boundEdit(form, "dbeQtConv", S.dtsPadrao, "QTCONVORCEVE", 80);
    dbeQtConv->setMaxLength(10);

    dbeTipo = boundEdit(form, "dbeTipo", S.dtsPadrao, "CDTPRECEOREV", 40);
    dbeTipo->setMaxLength(2);
    btpTipo = searchButton(form, "btpTipo", dbeTipo, QStringLiteral("Tipo de Recebimento"),
                           eventos::contracts::empty_error::tipoRecebimento);
    edtTipo = nameBox(form, "edtTipo", 250);

    medDuracao = new TMaskEdit(form);
    medDuracao->setObjectName(QStringLiteral("medDuracao"));
    medDuracao->setEditMask(QStringLiteral("99:99;0; "));
    medDuracao->setFixedWidth(50);

    dbeTitulo = boundEdit(form, "dbeTitulo", S.dtsPadrao, "DSTITUORCEVE", 500);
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

void HeaderPart::buildBranchPanel() {
    panFilial = new QFrame(&S);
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
    if (auto* box = qobject_cast<QBoxLayout*>(S.pgcPadrao->parentWidget()->layout())) {
        const int at = box->indexOf(S.pgcPadrao);
        box->insertWidget(at < 0 ? 0 : at, panFilial);
    } else if (auto* box = qobject_cast<QBoxLayout*>(S.layout())) {
        box->insertWidget(qMax(0, box->indexOf(S.pgcPadrao)), panFilial);
    }
}

QFrame* HeaderPart::buildItemsPriceBase(QWidget* tshItens) {
    panPrecoBase = new QFrame(tshItens);
    panPrecoBase->setObjectName(QStringLiteral("panPrecoBase"));
    auto* bar = new QHBoxLayout(panPrecoBase);
    bar->setContentsMargins(0, 0, 0, 0);
    lblPrecoBase = label(panPrecoBase, QStringLiteral("Preço Base"), "lblPrecoBase");
    dbePrecoBase = boundEdit(panPrecoBase, "dbePrecoBase", S.dtsPadrao, "CDPRECOBASE", 40);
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
    return panPrecoBase;
}

QHBoxLayout* HeaderPart::buildLabourPriceBase(QWidget* tshMaoObra) {
    auto* bar = new QHBoxLayout;
    QLabel* l = label(tshMaoObra, QStringLiteral("Preço Base"), "lblPreBase");
    dbePreBase = boundEdit(tshMaoObra, "dbePreBase", S.dtsPadrao, "CDPREBAMOBRA", 40);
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
    return bar;
}

void HeaderPart::buildTabOrder() {
    // The branch comes before anything else on this screen.
    QWidget::setTabOrder(medCdFilial, S.pgcPadrao);
    QWidget::setTabOrder(S.pgcPadrao, S.dbgPadrao);
    QWidget::setTabOrder(dbeTpEvento, dbeTpServ);
    QWidget::setTabOrder(dbeTpServ, dbeQtConv);
    QWidget::setTabOrder(dbeQtConv, dbeTipo);
    QWidget::setTabOrder(dbeTipo, medDuracao);
    QWidget::setTabOrder(medDuracao, dbeTitulo);
    medCdFilial->setFocus(Qt::OtherFocusReason);
}

void HeaderPart::wire() {
    using eventos::client::guard;
    btpTpEvento->setDataSource(&dtsTpEvento);
    btpTpEvento->setQuery(qryTpEvento.get());
    btpTpEvento->FieldCodigo = QStringLiteral("CDTIPOEVENTO");
    btpTpEvento->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) { btpTpEventoAfterPesq(row); };

    btpTpServ->setDataSource(&dtsTpServ);
    btpTpServ->setQuery(qryTpServ.get());
    btpTpServ->FieldCodigo = QStringLiteral("CDTPSERVEVEN");
    btpTpServ->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) { btpTpServAfterPesq(row); };

    btpTipo->setDataSource(&dtsTipo);
    btpTipo->OnBeforePesq = [this](TBtnPesquisa&) { btpTipoBeforePesq(); };
    btpTipo->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) { btpTipoAfterPesq(row); };

    // Both price bases are picked from the same list.
    btnPrecoBase->setDataSource(&dtsPrecoBase);
    btnPrecoBase->setQuery(qryPrecoBase.get());
    btnPrecoBase->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) { btnPrecoBaseAfterPesq(row); };
    sbtPreBase->setDataSource(&dtsPrecoBase);
    sbtPreBase->setQuery(qryPrecoBase.get());
    sbtPreBase->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) { sbtPreBaseAfterPesq(row); };

    btnPesqFilial->setDataSource(&dtsFilial);
    btnPesqFilial->setQuery(qryFilial.get());
    btnPesqFilial->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) {
        btnPesqFilialAfterPesq(row);
    };

    // Entering and leaving the branch panel as a whole.
    new PanelFocusWatcher(
        panFilial, &S, [this] { panFilialEnter(); }, [this] { panFilialExit(); });
    new PageFocusKeeper(S.pgcPadrao);

    // Header and branch controls.
    medCdFilial->onEnter = [this] { medCdFilialEnter(); };
    medCdFilial->onExit = [this] { medCdFilialExit(); };
    QObject::connect(medCdFilial, &QLineEdit::textEdited, &S,
                     [this] { guard([this] { medCdFilialChange(); }); });
    dbeTpEvento->onExit = [this] { dbeTpEventoExit(); };
    dbeTpServ->onExit = [this] { dbeTpServExit(); };
    dbeQtConv->onExit = [this] { dbeQtConvExit(); };
    dbeTipo->onExit = [this] { dbeTipoExit(); };
    medDuracao->onExit = [this] { medDuracaoExit(); };
    QObject::connect(medDuracao, &QLineEdit::textEdited, &S,
                     [this] { guard([this] { medDuracaoChange(); }); });
    dbePrecoBase->onEnter = [this] { dbePrecoBaseEnter(); };
    dbePrecoBase->onExit = [this] { dbePrecoBaseExit(); };
    dbePreBase->onEnter = [this] { dbePreBaseEnter(); };
    dbePreBase->onExit = [this] { dbePreBaseExit(); };
}

void HeaderPart::btpTpEventoAfterPesq(DataSet& picked) {
    editHeader(S.cdsOrcaFesta);
    setField(S.cdsOrcaFesta, "CDTIPOEVENTO", text(picked, "CDTIPOEVENTO"));
    dbeTpEvento->refresh();
    edtTpEvento->setText(text(picked, "NMTIPOEVENTO"));
}

void HeaderPart::btpTpServAfterPesq(DataSet& picked) {
    editHeader(S.cdsOrcaFesta);
    setField(S.cdsOrcaFesta, "CDTPSERVEVEN", text(picked, "CDTPSERVEVEN"));
    dbeTpServ->refresh();
    edtTpServ->setText(text(picked, "NMTPSERVEVEN"));
}

void HeaderPart::btpTipoBeforePesq() {
    // Receipt types come from the server, all of them for the search.
    cdsTipo.setData(eventos::client::packetAt(S.server().GetTipo(QString()), 0));
}

void HeaderPart::btpTipoAfterPesq(DataSet& picked) {
    editHeader(S.cdsOrcaFesta);
    setField(S.cdsOrcaFesta, "CDTPRECEOREV", text(picked, "CDTPRECEOREV"));
    dbeTipo->refresh();
    edtTipo->setText(text(picked, "NMTPRECEOREV"));
}

void HeaderPart::btnPrecoBaseAfterPesq(DataSet& picked) {
    editHeader(S.cdsOrcaFesta);
    setField(S.cdsOrcaFesta, "CDPRECOBASE", text(picked, "CDPRECOBASE"));
    dbePrecoBase->refresh();
    edtPrecoBase->setText(text(picked, "DSPRECOBASE"));
}

void HeaderPart::sbtPreBaseAfterPesq(DataSet& picked) {
    editHeader(S.cdsOrcaFesta);
    setField(S.cdsOrcaFesta, "CDPREBAMOBRA", text(picked, "CDPRECOBASE"));
    dbePreBase->refresh();
    edtPreBase->setText(text(picked, "DSPRECOBASE"));
}

// --- showing a header --------------------------------------------------------------

void HeaderPart::showHeader() {
    const DataSet& header = S.cdsOrcaFesta;
    {
        const DurationChangeOff off(medDuracaoChangeAttached);
        const QVariant stored = header.isEmpty()
                                    ? QVariant()
                                    : header.fieldByName(QStringLiteral("QTHREVENTO")).value();
        medDuracao->setValue(Ajusta_Hora(RealToStTime(stored)));
    }
    edtTpEvento->setText(text(header, "NMTIPOEVENTO"));
    edtTpServ->setText(text(header, "NMTPSERVEVEN"));
    edtTipo->setText(text(header, "NMTPRECEOREV"));
    edtPrecoBase->setText(text(header, "DSPRECOBASE"));

    // The labour price base's description is not in the list: looked up.
    const QString preBaMObra = text(header, "CDPREBAMOBRA");
    QString description;
    if (!preBaMObra.isEmpty()) {
        qryPreBase->Close();
        qryPreBase->ParamByName(QStringLiteral("P_CDPRECOBASE")).setAsString(preBaMObra);
        qryPreBase->Open();
        if (!qryPreBase->IsEmpty())
            description = qryPreBase->FieldByName(QStringLiteral("DSPRECOBASE")).asString();
    }
    edtPreBase->setText(description);
}

void HeaderPart::clearForNewHeader() {
    edtTpEvento->clear();
    edtTpServ->clear();
    edtTipo->clear();
    dbePrecoBase->clear();
    edtPrecoBase->clear();
    const DurationChangeOff off(medDuracaoChangeAttached);
    medDuracao->clear();
}

void HeaderPart::showParameterBases(const QString& dsPreBaMObra, const QString& dsPrecoBaseIt) {
    edtPreBase->setText(dsPreBaMObra);
    edtPrecoBase->setText(dsPrecoBaseIt);
}

void HeaderPart::showItemsPriceBase(bool visible) {
    const QList<QWidget*> bar{panPrecoBase, lblPrecoBase, dbePrecoBase, btnPrecoBase, edtPrecoBase};
    for (QWidget* w : bar)
        w->setVisible(visible);
}

// --- header fields (hooks) -------------------------------------------------------
// The header checks and the price-base checks land here; the duration is in
// header/duration.cpp.
void HeaderPart::cdsOrcaFestaBeforePost() {}
void HeaderPart::dbeTpEventoExit() {}
void HeaderPart::dbeTpServExit() {}
void HeaderPart::dbeQtConvExit() {}
void HeaderPart::dbeTipoExit() {}
void HeaderPart::dbePrecoBaseEnter() {}
void HeaderPart::dbePrecoBaseExit() {}
void HeaderPart::dbePreBaseEnter() {}
void HeaderPart::dbePreBaseExit() {}

} // namespace eventos::screen
