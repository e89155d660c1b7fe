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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace eventos::screen {

using eventos::client::Ajusta;
using eventos::client::EmptyString;
using eventos::dataset::DataSet;
using eventos::dataset::State;
using eventos::widgets::TBtnPesquisa;
using eventos::widgets::TDBEdit;
using eventos::widgets::TMaskEdit;
using namespace eventos::screen::layout;

namespace lk = eventos::contracts::lookup;
namespace lk_width = eventos::contracts::lookup_width;

namespace {

// A pick from a search button edits the header it lands in.
void editHeader(DataSet& header) {
    // Opens the row for writing first, because setField writes straight into the current record; a
    // closed header is left as it is.
    if (header.active() && !header.isEditing())
        header.edit();
}

// The value goes in as text, and the dataset must already be editing: the search picks call
// editHeader first, and the checks return early unless headerEditing says so.
void setField(DataSet& set, const char* field, const QString& value) {
    set.fieldByName(QString::fromLatin1(field)).setAsString(value);
}

// Raises a flag for the life of a block and puts back the value it found rather than plain false,
// so a nested use leaves an outer one raised. The destructor also runs when a check throws;
// without that, one refused post would leave posting_ set and silence the exit checks from then
// on.
class ScopedFlag {
  public:
    explicit ScopedFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = was_; }
    // A copy would write the old value back a second time, at the end of its own life.
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

  private:
    bool& flag_;
    bool was_;
};

// While a stored duration is written into the edit, typing is not what
// happens; the reaction comes back also when showing the header fails.
class DurationChangeOff {
  public:
    // medDuracaoChange returns at once while the flag is false, so showing a duration does not put
    // the header into edit mode.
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

// Sets up the lookup queries and data sources only. The widgets come later from buildPage,
// buildBranchPanel, buildItemsPriceBase and buildLabourPriceBase, which all have to run before
// wire() and buildTabOrder(), since those two use the widget pointers without a null check.
HeaderPart::HeaderPart(TfrmLancPadrao& screen)
    : ScreenPart(screen), qryTpEvento(lk::qryTpEvento()), qryTpServ(lk::qryTpServ()),
      qryPrecoBase(lk::qryPrecoBase()), qryVd_TipoEvento(lk::qryVd_TipoEvento()),
      qryVd_TipoServ(lk::qryVd_TipoServ()), qryVd_PrcBaseMO(lk::qryVd_PrcBaseMO()),
      qryPreBase(lk::qryPreBase()), qryVd_PrcBase(lk::qryVd_PrcBase()), qryFilial(lk::qryFilial()),
      qryVd_Filial(lk::qryVd_Filial()) {
    dtsTpEvento.setDataSet(&qryTpEvento->dataSet());
    dtsTpServ.setDataSet(&qryTpServ->dataSet());
    // The receipt types have no query behind them: cdsTipo is filled with packets from the server,
    // by btpTipoBeforePesq for a search and by Vd_CdTipoRece for a single code.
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
    // The stretch takes the spare height, so the form stays at the top of the page.
    body->addStretch(1);

    // The edits made with boundEdit work on header fields through S.dtsPadrao. The name boxes
    // beside them are plain text that nothing refreshes: picks, checks and showHeader must write
    // them.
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

    // Not bound to a field, because the header stores hours as a number and the edit holds HHMM.
    // showHeader converts one way and cdsOrcaFestaBeforePost the other: "0130" is stored as 1 +
    // 30/60 = 1.5, and 1.5 comes back as 90 minutes, "0130".
    medDuracao = new TMaskEdit(form);
    medDuracao->setObjectName(QStringLiteral("medDuracao"));
    // The 0 in the mask keeps the colon out of the text, so 01:30 reads as "0130". Ajusta_Hora and
    // StTimeToReal cut the text at positions 0 and 2 and rely on that. A blank is the filler for
    // digits not typed.
    medDuracao->setEditMask(QStringLiteral("99:99;0; "));
    medDuracao->setFixedWidth(50);

    dbeTitulo = boundEdit(form, "dbeTitulo", S.dtsPadrao, "DSTITUORCEVE", 500);
    dbeTitulo->setMaxLength(100);

    // One line of the form's grid; a null button marks a field without a lookup, and its name box
    // is then not used either.
    struct Row {
        const QString text;
        QWidget* code;
        QWidget* button;
        QWidget* name;
    };
    // The table copies the widget pointers as they are now, so it has to come after the edits,
    // buttons and name boxes are created. Its order is the order of the lines on the page.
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
            // The title covers columns 1 to 3, the width that code, button and name share in the
            // other lines; the remaining edits without a button keep to column 1.
            grid->addWidget(row.code, r, 1, 1, row.code == dbeTitulo ? 3 : 1, Qt::AlignLeft);
        }
        ++r;
    }
    // Column 4 holds nothing and takes the spare width, which keeps the other columns together at
    // the left.
    grid->setColumnStretch(4, 1);
}

void HeaderPart::buildBranchPanel() {
    // A child of the screen and not of a page, so the branch stays visible whichever tab is in
    // front.
    panFilial = new QFrame(&S);
    panFilial->setObjectName(QStringLiteral("panFilial"));
    auto* row = new QHBoxLayout(panFilial);
    row->setContentsMargins(6, 2, 6, 2);
    lblFilial = label(panFilial, QStringLiteral("Filial"), "lblFilial");
    medCdFilial = new TMaskEdit(panFilial);
    medCdFilial->setObjectName(QStringLiteral("medCdFilial"));
    // Up to four letters or digits, turned to upper case. Shorter codes are let through here and
    // padded by Vd_Filial when the edit is left.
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
        // The panel takes the page control's place and moves it one down: with the toolbar at 0
        // and the page control at 1, the panel becomes 1 and the page control 2. indexOf gives -1
        // when the page control is not directly in this box, and the panel then goes to the top.
        // The screen's own layout is tried only when the parent's layout is not a box.
        const int at = box->indexOf(S.pgcPadrao);
        box->insertWidget(at < 0 ? 0 : at, panFilial);
    } else if (auto* box = qobject_cast<QBoxLayout*>(S.layout())) {
        box->insertWidget(qMax(0, box->indexOf(S.pgcPadrao)), panFilial);
    }
}

// Returns the bar without placing it; putting it into the layout of the items page is up to the
// caller. Its edit belongs to the header, not to the item lines, so a change here edits the budget
// itself.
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

// Returns a layout that has no parent yet, so the caller must add it to one. The widgets already
// belong to tshMaoObra, and unlike the items bar there is no frame around them that could be
// hidden as a whole.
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
    // Each call puts its second widget right behind the first, so the pairs must run from the
    // front of the chain to its end. Run in reverse, a later call would move medDuracao away from
    // the dbeTitulo already placed behind it.
    QWidget::setTabOrder(dbeTpEvento, dbeTpServ);
    QWidget::setTabOrder(dbeTpServ, dbeQtConv);
    QWidget::setTabOrder(dbeQtConv, dbeTipo);
    QWidget::setTabOrder(dbeTipo, medDuracao);
    QWidget::setTabOrder(medDuracao, dbeTitulo);
    medCdFilial->setFocus(Qt::OtherFocusReason);
}

// Needs every widget of this part as well as S.pgcPadrao. The handlers capture this, so the part
// has to be alive for as long as the widgets can call them.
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

    // No setQuery here: the list shown is cdsTipo, which OnBeforePesq has to fill before the
    // search reads it.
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
    // The keeper watches the pages the tab widget has at this moment; a page added after this call
    // would not have its focus parked when it is hidden.
    new PageFocusKeeper(S.pgcPadrao);

    // Header and branch controls.
    medCdFilial->onEnter = [this] { medCdFilialEnter(); };
    medCdFilial->onExit = [this] { medCdFilialExit(); };
    // textEdited follows the user's typing and not setText, so a code written by the program does
    // not wipe the branch name. The guard is there because an exception must not run through Qt's
    // signal delivery.
    QObject::connect(medCdFilial, &QLineEdit::textEdited, &S,
                     [this] { guard([this] { medCdFilialChange(); }); });
    dbeTpEvento->onChange = [this] { dbeTpEventoChange(); };
    dbeTpEvento->onExit = [this] { dbeTpEventoExit(); };
    dbeTpServ->onChange = [this] { dbeTpServChange(); };
    dbeTpServ->onExit = [this] { dbeTpServExit(); };
    dbeQtConv->onKeyPress = [this](QKeyEvent* e) { return dbeQtConvKeyPress(*e); };
    dbeQtConv->onExit = [this] { dbeQtConvExit(); };
    dbeTipo->onChange = [this] { dbeTipoChange(); };
    dbeTipo->onExit = [this] { dbeTipoExit(); };
    medDuracao->onExit = [this] { medDuracaoExit(); };
    QObject::connect(medDuracao, &QLineEdit::textEdited, &S,
                     [this] { guard([this] { medDuracaoChange(); }); });
    dbePrecoBase->onEnter = [this] { dbePrecoBaseEnter(); };
    dbePrecoBase->onChange = [this] { dbePrecoBaseChange(); };
    dbePrecoBase->onExit = [this] { dbePrecoBaseExit(); };
    dbePreBase->onEnter = [this] { dbePreBaseEnter(); };
    dbePreBase->onChange = [this] { dbePreBaseChange(); };
    dbePreBase->onExit = [this] { dbePreBaseExit(); };
}

// The picked code goes into the header field, and refresh() then shows the field in the edit. No
// lookup is needed, since the row already comes from the table; its name is copied to the unbound
// box.
void HeaderPart::btpTpEventoAfterPesq(DataSet& picked) {
    editHeader(S.cdsOrcaFesta);
    setField(S.cdsOrcaFesta, "CDTIPOEVENTO", fieldText(picked, "CDTIPOEVENTO"));
    dbeTpEvento->refresh();
    edtTpEvento->setText(fieldText(picked, "NMTIPOEVENTO"));
}

void HeaderPart::btpTpServAfterPesq(DataSet& picked) {
    editHeader(S.cdsOrcaFesta);
    setField(S.cdsOrcaFesta, "CDTPSERVEVEN", fieldText(picked, "CDTPSERVEVEN"));
    dbeTpServ->refresh();
    edtTpServ->setText(fieldText(picked, "NMTPSERVEVEN"));
}

// An empty code asks for the whole list, where Vd_CdTipoRece asks for one code. Both load cdsTipo,
// so its rows last only until the next call of either.
void HeaderPart::btpTipoBeforePesq() {
    // Receipt types come from the server, all of them for the search.
    cdsTipo.setData(eventos::client::packetAt(S.server().GetTipo(QString()), 0));
}

void HeaderPart::btpTipoAfterPesq(DataSet& picked) {
    editHeader(S.cdsOrcaFesta);
    setField(S.cdsOrcaFesta, "CDTPRECEOREV", fieldText(picked, "CDTPRECEOREV"));
    dbeTipo->refresh();
    edtTipo->setText(fieldText(picked, "NMTPRECEOREV"));
}

// --- showing a header --------------------------------------------------------------

void HeaderPart::showHeader() {
    const DataSet& header = S.cdsOrcaFesta;
    // Comes first, so that a consent to change prices given for another budget is dropped even
    // when the lookup at the end fails.
    forgetConsentElsewhere();
    {
        const DurationChangeOff off(medDuracaoChangeAttached);
        // With no row there is no field value to read; the invalid variant shows as "0000". A
        // stored 2.25 becomes 135 minutes and shows as "0215".
        const QVariant stored = header.isEmpty()
                                    ? QVariant()
                                    : header.fieldByName(QStringLiteral("QTHREVENTO")).value();
        medDuracao->setValue(Ajusta_Hora(RealToStTime(stored)));
    }
    edtTpEvento->setText(fieldText(header, "NMTIPOEVENTO"));
    edtTpServ->setText(fieldText(header, "NMTPSERVEVEN"));
    edtTipo->setText(fieldText(header, "NMTPRECEOREV"));
    edtPrecoBase->setText(fieldText(header, "DSPRECOBASE"));

    // The labour price base's description is not in the list: looked up.
    const QString preBaMObra = fieldText(header, "CDPREBAMOBRA");
    // Stays empty when the header has no labour price base or its code is not found, so the
    // description of the budget shown before does not linger.
    QString description;
    if (!preBaMObra.isEmpty()) {
        // The query is closed first so that opening it runs again with the new code instead of
        // keeping the old rows.
        qryPreBase->Close();
        qryPreBase->ParamByName(QStringLiteral("P_CDPRECOBASE")).setAsString(preBaMObra);
        qryPreBase->Open();
        if (!qryPreBase->IsEmpty())
            description = qryPreBase->FieldByName(QStringLiteral("DSPRECOBASE")).asString();
    }
    edtPreBase->setText(description);
}

void HeaderPart::clearForNewHeader() {
    // A header started afresh is no copy: with a count left over from an earlier copy,
    // Vd_QuantConv would ask about changed guests that this budget never had.
    copiedGuests_ = QVariant();
    edtTpEvento->clear();
    edtTpServ->clear();
    edtTipo->clear();
    dbePrecoBase->clear();
    edtPrecoBase->clear();
    const DurationChangeOff off(medDuracaoChangeAttached);
    medDuracao->clear();
}

// Shows descriptions only and leaves the codes in the header alone. Both parameters are strings,
// labour base first and items base second, so a swapped call would still compile.
void HeaderPart::showParameterBases(const QString& dsPreBaMObra, const QString& dsPrecoBaseIt) {
    edtPreBase->setText(dsPreBaMObra);
    edtPrecoBase->setText(dsPrecoBaseIt);
}

void HeaderPart::showItemsPriceBase(bool visible) {
    // The parts are switched along with their frame. A child hidden explicitly stays hidden when
    // only its parent is shown, so the same list must serve both directions.
    const QList<QWidget*> bar{panPrecoBase, lblPrecoBase, dbePrecoBase, btnPrecoBase, edtPrecoBase};
    for (QWidget* w : bar)
        w->setVisible(visible);
}

// --- header fields ------------------------------------------------------------------

namespace {

// One code edit of the header, its name box and its lookup.
struct CodeCheck {
    // The Vd_ methods fill these members by position, and five of them are const char*: changing
    // their order here would still compile and send the lookup to the wrong field.
    TDBEdit* edit;
    QLineEdit* name;
    const char* field; // of the header
    client::TADOIBQuery& query;
    const char* param;
    // The length the code is padded to, both in the header and for the lookup: with 3, "1" becomes
    // "001".
    int width;
    // Kept apart from field because the names can differ: the labour base is CDPREBAMOBRA in the
    // header and CDPRECOBASE in the lookup.
    const char* codeField; // of the query's row
    const char* nameField;
    const char* notFound; // message key
    QWidget* page;        // where the edit sits
};

// The focus back in a field that failed, its text selected so that typing
// replaces it (a masked edit would otherwise take nothing past its end).
void retypeIn(QLineEdit* edit) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

bool headerEditing(const TfrmLancPadrao& S) {
    // Outside Edit and Insert the checks do nothing, so walking through the edits of a budget that
    // is only being viewed neither writes to it nor runs a lookup.
    const State st = S.dtsPadrao->state();
    return st == State::Edit || st == State::Insert;
}

[[noreturn]] void fail(const TfrmLancPadrao& S, const char* key) {
    // The true makes MensErro end in an exception, and the noreturn promise rests on it. Callers
    // do too: checkCode would otherwise go on to read a row from an empty result.
    eventos::client::MensErro(S.msgPadrao.Msg(QString::fromLatin1(key)), true);
}

void toFront(TfrmLancPadrao& S, QWidget* page) {
    if (S.activePage() != page)
        S.SetActivePage(page);
}

// Pads the typed code and writes it into the header, then looks it up and
// shows the stored code and its name. An empty code is reported only by the
// header's post. Any failure leaves the user in the edit on its page.
void checkCode(TfrmLancPadrao& S, const CodeCheck& c) {
    if (!headerEditing(S))
        return;
    DataSet& header = S.cdsOrcaFesta;
    try {
        // Taken before the field is written, since that write may change what the bound edit
        // shows.
        const QString typed = c.edit->text();
        // Written even when blank, so the field follows an edit the user has emptied.
        setField(header, c.field, Ajusta(typed, c.width));
        if (EmptyString(typed))
            return;
        if (!ScreenPart::lookupCode(c.query, QString::fromLatin1(c.param), typed, c.width)) {
            // Page and focus are set before the message because fail() does not return. The catch
            // below repeats them, as it also serves other failures, such as a lookup that cannot
            // be opened.
            toFront(S, c.page);
            retypeIn(c.edit);
            fail(S, c.notFound);
        }
        const QString stored = c.query.FieldByName(QString::fromLatin1(c.codeField)).asString();
        const QString name = c.query.FieldByName(QString::fromLatin1(c.nameField)).asString();
        c.name->setText(name);
        // The code as the table holds it replaces the padded one, and refresh() brings it into the
        // edit.
        setField(header, c.field, stored);
        c.edit->refresh();
    } catch (...) {
        toFront(S, c.page);
        retypeIn(c.edit);
        throw;
    }
}

// A required header value left empty: its page to the front, the focus in it.
void require(TfrmLancPadrao& S, QWidget* page, QLineEdit* edit, const char* key) {
    // Meant to follow the matching Vd_ check, which lets an empty code pass without a message; a
    // code that is filled in but unknown has already thrown there.
    if (!EmptyString(edit->text()))
        return;
    S.SetActivePage(page);
    retypeIn(edit);
    fail(S, key);
}

} // namespace

void HeaderPart::dbeTpEventoChange() {
    // A typed code no longer matches the name beside it. While browsing, the change comes from
    // another budget being shown, and the name that showHeader writes must stay.
    if (headerEditing(S))
        edtTpEvento->clear();
}

void HeaderPart::dbeTpServChange() {
    if (headerEditing(S))
        edtTpServ->clear();
}

void HeaderPart::dbeTipoChange() {
    if (!headerEditing(S))
        return;
    // The receipt type's name is kept in the header as well, written by Vd_CdTipoRece, so it has
    // to go together with the text in the box.
    S.cdsOrcaFesta.fieldByName(QStringLiteral("NMTPRECEOREV")).clear();
    edtTipo->clear();
}

void HeaderPart::dbeTpEventoExit() {
    if (posting_)
        return;
    Vd_TipoEvento();
}

void HeaderPart::dbeTpServExit() {
    if (posting_)
        return;
    Vd_TipoServico();
}

void HeaderPart::dbeQtConvExit() {
    if (posting_)
        return;
    // Leaving the edit only validates the number. The question about prices waits for the post, so
    // moving through the field does not raise it.
    Vd_QuantConv(/*ask=*/false);
}

void HeaderPart::dbeTipoExit() {
    if (posting_)
        return;
    Vd_CdTipoRece();
}

void HeaderPart::Vd_TipoEvento() {
    checkCode(S, {dbeTpEvento, edtTpEvento, "CDTIPOEVENTO", *qryVd_TipoEvento, "P_CDTIPOEVENTO",
                  lk_width::tipoEvento, "CDTIPOEVENTO", "NMTIPOEVENTO", "TipoEven_N_Cad",
                  S.tshFormulario});
}

void HeaderPart::Vd_TipoServico() {
    checkCode(S, {dbeTpServ, edtTpServ, "CDTPSERVEVEN", *qryVd_TipoServ, "P_CDTPSERVEVEN",
                  lk_width::tipoServico, "CDTPSERVEVEN", "NMTPSERVEVEN", "TipoServ_N_Cad",
                  S.tshFormulario});
}

// Follows the steps of checkCode with the server as its source, and also stores the name in the
// header. The code is padded to two places, "1" to "01"; a blank one is written and left for the
// post to report.
void HeaderPart::Vd_CdTipoRece() {
    if (!headerEditing(S))
        return;
    DataSet& header = S.cdsOrcaFesta;
    try {
        const QString code = Ajusta(dbeTipo->text(), 2);
        setField(header, "CDTPRECEOREV", code);
        dbeTipo->refresh();
        if (code.isEmpty())
            return;
        // Receipt types are the server's, not the lookup database's.
        cdsTipo.setData(eventos::client::packetAt(S.server().GetTipo(code), 0));
        // No row means the code is unknown. The exception from fail() passes through the catch
        // below, which puts the focus back into the edit.
        if (cdsTipo.isEmpty()) {
            toFront(S, S.tshFormulario);
            fail(S, "TIPORECE_N_CAD");
        }
        cdsTipo.first();
        setField(header, "CDTPRECEOREV", fieldText(cdsTipo, "CDTPRECEOREV"));
        setField(header, "NMTPRECEOREV", fieldText(cdsTipo, "NMTPRECEOREV"));
        dbeTipo->refresh();
        edtTipo->setText(fieldText(cdsTipo, "NMTPRECEOREV"));
    } catch (...) {
        S.SetActivePage(S.tshFormulario);
        retypeIn(dbeTipo);
        throw;
    }
}

// Checks the typed guest count and, with ask, gets the user's consent when the count differs from
// the stored or copied one. An empty edit is skipped here; require() reports it during the post.
void HeaderPart::Vd_QuantConv(bool ask) {
    if (!headerEditing(S) || EmptyString(dbeQtConv->text()))
        return;
    DataSet& header = S.cdsOrcaFesta;
    try {
        bool ok = false;
        const double guests = eventos::client::parseNumber(dbeQtConv->text(), &ok);
        if (!ok)
            eventos::client::MensErro(QStringLiteral("\"%1\" não é um número de convidados válido.")
                                          .arg(dbeQtConv->text().trimmed()),
                                      true);
        // Written as a negation so that a value that is not a number fails too, along with "0" and
        // "-5".
        if (!(guests > 0)) {
            retypeIn(dbeQtConv);
            fail(S, "NRCONV_NEGA");
        }
        // Compared with the value as read, because the bound edit may already have put the new
        // count into the field, where no difference would be found.
        const QVariant stored = storedGuests();
        const bool changed = stored.isNull() || stored.toDouble() != guests;
        // A new budget made from another one is asked about only when its count moves away from
        // the copied one: copied with 100 and saved with 120 asks, saved with 100 does not.
        const bool copyOfOtherGuests = header.state() == State::Insert &&
                                       copiedGuests_.isValid() &&
                                       copiedGuests_.toDouble() != guests;
        if (ask && ((header.state() == State::Edit && isStoredBudget() && changed) ||
                    copyOfOtherGuests)) {
            UnitState& u = unit();
            if (S.msgPadrao.ShowMsg(QStringLiteral("QT_CONV"), client::DialogType::Confirmation,
                                    {client::Button::Yes, client::Button::No}) == client::mrYes) {
                u.boAlteraPreco = true;
                u.stAltQtde = QStringLiteral("N");
                // The consent is tied to one budget and one count. forgetConsentElsewhere builds
                // the same branch/number key and compares both, so the two places must keep the
                // same format.
                consentKey_ = fieldText(header, QStringLiteral("CDFILIAL")) + QLatin1Char('/') +
                              fieldText(header, QStringLiteral("NRORCAEVENTO"));
                consentGuests_ = guests;
                // "Não" first, "Sim" second; closing the box keeps "N".
                const int answer = S.msgPadrao.ShowMsgAlert(
                    QStringLiteral("alt_qtde"), client::DialogType::Confirmation,
                    {QStringLiteral("mant_qtde_atual"), QStringLiteral("s_atualiza")});
                if (answer == client::mrFirstCaption + 1)
                    u.stAltQtde = QStringLiteral("S");
            } else {
                // A refusal stops the post without a further message: the silent abort passes
                // through the catch below, which leaves the user in the guest count with its text
                // selected.
                u.boAlteraPreco = false;
                retypeIn(dbeQtConv);
                throw eventos::client::SilentAbort{};
            }
        }
    } catch (...) {
        S.SetActivePage(S.tshFormulario);
        retypeIn(dbeQtConv);
        throw;
    }
}

// True swallows the key, false lets the edit have it. Keys without printable text, such as
// Backspace or the arrows, pass, and so do digits.
bool HeaderPart::dbeQtConvKeyPress(const QKeyEvent& event) {
    const QString typed = event.text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    const QChar c = typed.at(0);
    const DataSet& header = S.cdsOrcaFesta;
    if (c == QLatin1Char('e') || c == QLatin1Char('E'))
        return header.active();
    if (c == QLatin1Char('+'))
        return true;
    // A minus is swallowed when the sequence is "00" or when the text already has one. If it gets
    // through, Vd_QuantConv still refuses a negative count.
    if (c == QLatin1Char('-'))
        return fieldText(header, QStringLiteral("NRSEQORCAEVE")) == QLatin1String("00") ||
               dbeQtConv->text().contains(QLatin1Char('-'));
    // Neither separator: "1.5" would read as one and a half guests too.
    if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        return true;
    // Nothing else a number is written with.
    return !c.isDigit();
}

bool HeaderPart::isStoredBudget() const {
    const DataSet& header = S.cdsOrcaFesta;
    if (!header.active() || header.isEmpty() || header.state() == State::Insert)
        return false;
    // Posted here as a new budget and not yet confirmed: the change log
    // still inserts it, and it has no number as read.
    return !header.fieldByName(QStringLiteral("NRORCAEVENTO")).originalValue().isNull();
}

// Null when there is no row, which Vd_QuantConv counts as changed; isStoredBudget keeps that from
// raising the question for a closed or empty list.
QVariant HeaderPart::storedGuests() const {
    const DataSet& header = S.cdsOrcaFesta;
    if (!header.active() || header.isEmpty())
        return QVariant();
    // As read or last confirmed, also after a post whose confirmation failed.
    return header.fieldByName(QStringLiteral("QTCONVORCEVE")).originalValue();
}

void HeaderPart::forgetConsentElsewhere() {
    UnitState& u = unit();
    if (!u.boAlteraPreco)
        return;
    const DataSet& header = S.cdsOrcaFesta;
    const QString key = fieldText(header, QStringLiteral("CDFILIAL")) + QLatin1Char('/') +
                        fieldText(header, QStringLiteral("NRORCAEVENTO"));
    // The count matters as well as the key: after a consent for 120 guests, cancelling the edit
    // brings back 100, and the consent ends although the budget is the same.
    const double guests = fieldNumber(header, QStringLiteral("QTCONVORCEVE"));
    if (key == consentKey_ && consentGuests_.isValid() && consentGuests_.toDouble() == guests)
        return;
    // The consent was for another budget, or its new guests were cancelled.
    u.boAlteraPreco = false;
    u.stAltQtde = QStringLiteral("N");
    consentKey_.clear();
    consentGuests_ = QVariant();
}

// --- price bases ------------------------------------------------------------------

namespace {

// In this mode the items price base may stay empty. The labour price base is required all the
// same.
bool costMode(const TfrmLancPadrao& S) {
    return fieldText(S.cdsParamOrca, QStringLiteral("IDORIGPRUNITORE")) == QLatin1String("C");
}

// Whether the focus is in the edit, also while a dialog of the screen is up.
bool focusIn(const QWidget* edit) {
    // Asks the window for its own focus control; QApplication::focusWidget() would name a control
    // of the dialog in front.
    return edit->window()->focusWidget() == edit;
}

} // namespace

void HeaderPart::Vd_PrecoBase() {
    checkCode(S, {dbePrecoBase, edtPrecoBase, "CDPRECOBASE", *qryVd_PrcBase, "P_CDPRECOBASE",
                  lk_width::precoBase, "CDPRECOBASE", "DSPRECOBASE", "Prc_Nao_Cad",
                  S.items().tshItens});
}

// The same kind of check as for the items, but the header field is CDPREBAMOBRA while the query's
// parameter and column are called CDPRECOBASE.
void HeaderPart::Vd_PreBaseMO() {
    checkCode(S, {dbePreBase, edtPreBase, "CDPREBAMOBRA", *qryVd_PrcBaseMO, "P_CDPRECOBASE",
                  lk_width::precoBase, "CDPRECOBASE", "DSPRECOBASE", "Prc_Nao_Cad",
                  S.labour().tshMaoObra});
}

void HeaderPart::dbePrecoBaseEnter() {
    // Both price base edits share this one value: it is set on entering and read on leaving, which
    // works because the focus is in one of them at a time.
    unit().stPrecoBase = dbePrecoBase->text();
}

void HeaderPart::dbePreBaseEnter() {
    unit().stPrecoBase = dbePreBase->text();
}

void HeaderPart::dbePrecoBaseChange() {
    if (headerEditing(S))
        edtPrecoBase->clear();
}

void HeaderPart::dbePreBaseChange() {
    // Clears while browsing too; showHeader looks the description up again for the budget it
    // shows.
    edtPreBase->clear();
}

void HeaderPart::dbePrecoBaseExit() {
    if (posting_)
        return;
    // Runs before the prices are touched: an unknown code throws here, and a known one is in its
    // padded, stored form when it is judged against the code noted on entering.
    Vd_PrecoBase();
    if (EmptyString(dbePrecoBase->text()) && !costMode(S) && headerEditing(S)) {
        retypeIn(dbePrecoBase);
        fail(S, "Pre_Inf");
    }
    repriceIfChanged(/*products=*/true, unit().stPrecoBase);
}

void HeaderPart::dbePreBaseExit() {
    if (posting_)
        return;
    Vd_PreBaseMO();
    // An empty labour base is refused whatever the source of the unit prices, unlike the items
    // base above.
    if (EmptyString(dbePreBase->text()) && headerEditing(S)) {
        retypeIn(dbePreBase);
        fail(S, "Pre_Inf");
    }
    repriceIfChanged(/*products=*/false, unit().stPrecoBase);
}

// A pick while the focus is in the edit is judged when the edit is left; from
// anywhere else it is judged at once, as leaving the edit would.
void HeaderPart::btnPrecoBaseAfterPesq(DataSet& picked) {
    // Read before the field is overwritten. stPrecoBase cannot serve here, as it is set only on
    // entering an edit and may hold the code of the other one.
    const QString before = fieldText(S.cdsOrcaFesta, QStringLiteral("CDPRECOBASE"));
    editHeader(S.cdsOrcaFesta);
    setField(S.cdsOrcaFesta, "CDPRECOBASE", fieldText(picked, "CDPRECOBASE"));
    dbePrecoBase->refresh();
    edtPrecoBase->setText(fieldText(picked, "DSPRECOBASE"));
    if (!focusIn(dbePrecoBase))
        repriceIfChanged(/*products=*/true, before);
}

void HeaderPart::sbtPreBaseAfterPesq(DataSet& picked) {
    const QString before = fieldText(S.cdsOrcaFesta, QStringLiteral("CDPREBAMOBRA"));
    editHeader(S.cdsOrcaFesta);
    setField(S.cdsOrcaFesta, "CDPREBAMOBRA", fieldText(picked, "CDPRECOBASE"));
    dbePreBase->refresh();
    edtPreBase->setText(fieldText(picked, "DSPRECOBASE"));
    if (!focusIn(dbePreBase))
        repriceIfChanged(/*products=*/false, before);
}

// --- the header's post --------------------------------------------------------------

void HeaderPart::cdsOrcaFestaBeforePost() {
    // Every failed check throws, so the post stops at the first wrong field, with its page in
    // front, before a number is taken or the closing fields are written.
    DataSet& header = S.cdsOrcaFesta;
    // The post runs every check itself; bringing a page to the front moves
    // the focus through the edits, whose exit checks would only repeat them.
    const ScopedFlag posting(posting_);
    // Each check is paired with its require(): the first refuses an unknown code, the second an
    // empty one.
    Vd_TipoEvento();
    require(S, S.tshFormulario, dbeTpEvento, "TipoEven_inf");
    Vd_TipoServico();
    require(S, S.tshFormulario, dbeTpServ, "TipoServ_inf");
    // The one call that may ask about prices; it comes after the event and service types have
    // passed.
    Vd_QuantConv(/*ask=*/true);
    require(S, S.tshFormulario, dbeQtConv, "NrConv_Inf");
    Vd_CdTipoRece();
    require(S, S.tshFormulario, dbeTipo, "TIPORECE_N_INFO");

    Vd_PrecoBase();
    // With unit prices from the product cost there may be no price base. The
    // guests are the field's value: a stored 150,5 is a number all the same.
    if (!costMode(S) && fieldNumber(header, QStringLiteral("QTCONVORCEVE")) > 0)
        require(S, S.items().tshItens, dbePrecoBase, "Pre_Inf");
    Vd_PreBaseMO();
    require(S, S.labour().tshMaoObra, dbePreBase, "Pre_Inf");

    // Looks only for an empty duration. A text that is not a time is refused by StTimeToReal
    // below.
    Vd_Duracao(/*check=*/true);
    // Converted before a number is taken, so that a refused duration wastes none.
    const double hours = StTimeToReal(medDuracao->Text());

    if (header.state() == State::Insert) {
        // Only a new budget takes a number from the server; an edited one keeps its own. It is
        // padded to ten places, so "57" becomes "0000000057", and goes into both fields.
        const QString numero = Ajusta(S.server().GetPrxOrcamento(unit().stFilial), 10);
        setField(header, "NRORCAEVENTO", numero);
        setField(header, "CDALTEORCEVE", numero);
    }
    setField(header, "IDTPORCAEVEN", QStringLiteral("O"));
    setField(header, "IDORCAPADRAO", QStringLiteral("S"));
    // The typed duration reaches the header only here. Typing it merely starts the edit, through
    // medDuracaoChange, and leaves the field as it was.
    header.fieldByName(QStringLiteral("QTHREVENTO")).setAsFloat(hours);
}

} // namespace eventos::screen
