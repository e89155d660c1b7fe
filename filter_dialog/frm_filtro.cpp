/*
 * Shows the budget-list filter as a modal dialog and writes the user's choice back to the caller's
 * TFiltro once it is confirmed and has passed the checks. The first activation copies the filter
 * into the controls; picked codes, the first-activation flag, the dialog pointer and the result
 * live in one unit-wide state. That state outlives the dialog, which releases itself on closing,
 * so CriaFiltroOrcPadrao and the result functions read the outcome from there. Checks and searches
 * report trouble by throwing, and the signal handlers run inside guard. Saved option lists offer a
 * second way to fill the same controls.
 */
#include "filter_dialog/frm_filtro.h"

#include "contracts/lookup_queries.h"
#include "contracts/message_catalogue.h"
#include "filter_dialog/cria_filtro.h"
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/widgets/btnpesquisa.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace eventos::filter {

using eventos::client::EmptyString;
using eventos::client::guard;
using eventos::client::MensErro;

namespace {

// A function-local static is created on first use, so it does not depend on the order in which
// other files initialise their globals. There is one state for the whole program, hence one filter
// dialog at a time.
FiltroUnitState& storage() {
    static FiltroUnitState state;
    return state;
}

// Names under which the dialog's choice is kept in a saved option list.
const QString kOptEvento = QStringLiteral("stEvento");
// These names are stored in saved option lists. After a rename, btfLoadOpcClick would find no line
// for the old name and leave that part of the filter unchanged.
const QString kOptServico = QStringLiteral("stServico");
const QString kOptTodosEvento = QStringLiteral("rbtTEvento");
const QString kOptTodosServico = QStringLiteral("rbtTServico");
const QString kOptConvDe = QStringLiteral("edtConvDe");
const QString kOptConvAte = QStringLiteral("edtConvAte");

// The off state is an empty value, not a missing one. btfLoadOpcClick relies on this: it reads any
// non-empty value as on.
QString boolText(bool on) {
    return on ? QStringLiteral("T") : QString();
}

// Group captions are bold; the controls inside keep the dialog's own font.
QGroupBox* boldGroup(const QString& name, const QString& caption, QWidget* parent) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(name);
    QFont bold = group->font();
    bold.setBold(true);
    group->setFont(bold);
    return group;
}

// A widget inherits its parent's font, so a control inside a bold group would turn bold as well.
// Setting the weight explicitly on the control stops that.
void plainFont(QWidget* w) {
    QFont f = w->font();
    f.setBold(false);
    w->setFont(f);
}

QRadioButton* radio(const QString& name, const QString& caption, QWidget* parent) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    plainFont(r);
    return r;
}

QToolButton* searchButton(const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Pesquisar"));
    b->setAutoRaise(true);
    // Reached from the keyboard with F9 on its "Lista" radio button.
    b->setFocusPolicy(Qt::NoFocus);
    b->setEnabled(false);
    return b;
}

QLineEdit* guestEdit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Ten digits can exceed an int: 9999999999 fits in the field but is above 2147483647.
    // guestBound turns such a value down when the user confirms.
    e->setMaxLength(10);
    plainFont(e);
    // The key filter refuses typed non-digits; this refuses them pasted.
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// Typed characters other than the digits 0 to 9 never reach a guest bound;
// editing and navigation keys (arrows, Delete, Tab, Enter) and shortcuts pass.
bool swallowsKey(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Backspace)
        return false;
    // Shortcuts such as Ctrl+V must get through; what they paste is then held to digits by the
    // validator.
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    // Arrow keys and the like carry no text, while Tab, Enter and Delete carry a control
    // character, which the next test lets pass.
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return false;
    // "7" gives false and reaches the field, "a" gives true and is swallowed. The plain range
    // comparison also refuses digits of other scripts, which QChar::isDigit would accept.
    return !(text.size() == 1 && c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

} // namespace

FiltroUnitState& filtroUnit() {
    return storage();
}

void resetFiltroUnit() {
    FiltroUnitState& u = storage();
    // The dialog goes before the state is replaced, because the assignment below would lose the
    // pointer to it.
    if (u.frmFiltro)
        delete u.frmFiltro.data();
    u = FiltroUnitState{};
}

// The dialog works on the caller's filter itself, not on a copy, so that filter must stay alive as
// long as the dialog does. The two queries are created closed and are opened by the first search.
TfrmFiltro::TfrmFiltro(eventos::filter::TFiltro& filtro, QWidget* parent)
    : eventos::widgets::TfrmFiltroPadrao(QStringLiteral("ORE03301"), parent),
      qryTipoEvento(eventos::contracts::lookup::qryTipoEvento()),
      qryTipoServico(eventos::contracts::lookup::qryTipoServico()), filtro_(filtro) {
    setObjectName(QStringLiteral("frmFiltro"));
    setWindowTitle(QStringLiteral("Filtro do Orçamento Padrão"));
    msgPadrao.setLines(eventos::contracts::filtroMessageLines());
    dtsTipoEvento.setObjectName(QStringLiteral("dtsTipoEvento"));
    dtsTipoEvento.setDataSet(&qryTipoEvento->dataSet());
    dtsTipoServico.setObjectName(QStringLiteral("dtsTipoServico"));
    dtsTipoServico.setDataSet(&qryTipoServico->dataSet());
    buildLayout();
}

TfrmFiltro::~TfrmFiltro() {
    // The data sources must let go of the queries' sets before these go.
    dtsTipoEvento.setDataSet(nullptr);
    dtsTipoServico.setDataSet(nullptr);
}

void TfrmFiltro::buildLayout() {
    // The frame and the two command buttons used in the tab order come from the base class, so its
    // constructor must have made them before this runs.
    auto* frame = new QVBoxLayout(grbFiltroPadrao);

    grbTipoEvento = boldGroup(QStringLiteral("grbTipoEvento"), QStringLiteral("Tipo de Evento"),
                              grbFiltroPadrao);
    rbtTEvento = radio(QStringLiteral("rbtTEvento"), QStringLiteral("Todos"), grbTipoEvento);
    rbtLEvento = radio(QStringLiteral("rbtLEvento"), QStringLiteral("Lista"), grbTipoEvento);
    btnEvento = searchButton(QStringLiteral("btnEvento"), grbTipoEvento);
    // Set before the signals are connected, so no handler runs yet. Radio buttons with the same
    // parent exclude one another, which is why the event pair and the service pair each need their
    // own group box.
    rbtTEvento->setChecked(true);
    auto* ev = new QHBoxLayout(grbTipoEvento);
    ev->addWidget(rbtTEvento);
    ev->addWidget(rbtLEvento);
    ev->addWidget(btnEvento);
    ev->addStretch(1);
    frame->addWidget(grbTipoEvento);

    grbTipoServico = boldGroup(QStringLiteral("grbTipoServico"), QStringLiteral("Tipo de Serviço"),
                               grbFiltroPadrao);
    rbtTServico = radio(QStringLiteral("rbtTServico"), QStringLiteral("Todos"), grbTipoServico);
    rbtLServico = radio(QStringLiteral("rbtLServico"), QStringLiteral("Lista"), grbTipoServico);
    btnServico = searchButton(QStringLiteral("btnServico"), grbTipoServico);
    rbtTServico->setChecked(true);
    auto* sv = new QHBoxLayout(grbTipoServico);
    sv->addWidget(rbtTServico);
    sv->addWidget(rbtLServico);
    sv->addWidget(btnServico);
    sv->addStretch(1);
    frame->addWidget(grbTipoServico);

    grbQtConv =
        boldGroup(QStringLiteral("grbQtConv"), QStringLiteral("Qt. Convidados"), grbFiltroPadrao);
    lblConvDe = new QLabel(QStringLiteral("de"), grbQtConv);
    lblConvDe->setObjectName(QStringLiteral("lblConvDe"));
    plainFont(lblConvDe);
    edtConvDe = guestEdit(QStringLiteral("edtConvDe"), grbQtConv);
    lblConvDe->setBuddy(edtConvDe);
    lblConvAte = new QLabel(QStringLiteral("até"), grbQtConv);
    lblConvAte->setObjectName(QStringLiteral("lblConvAte"));
    plainFont(lblConvAte);
    edtConvAte = guestEdit(QStringLiteral("edtConvAte"), grbQtConv);
    lblConvAte->setBuddy(edtConvAte);
    auto* qt = new QHBoxLayout(grbQtConv);
    qt->addWidget(lblConvDe);
    qt->addWidget(edtConvDe, 1);
    qt->addWidget(lblConvAte);
    qt->addWidget(edtConvAte, 1);
    frame->addWidget(grbQtConv);

    // The radio handlers also follow a choice made by code (the first
    // activation, a loaded option list), so the search buttons always match.
    connect(rbtTEvento, &QRadioButton::toggled, this,
            [this] { guard([this] { rbtTEventoClick(); }); });
    // The handlers can throw, and an exception must not travel through Qt's signal delivery; guard
    // is the boundary for it. The same holds for the search buttons.
    connect(rbtLEvento, &QRadioButton::toggled, this,
            [this] { guard([this] { rbtLEventoClick(); }); });
    connect(rbtTServico, &QRadioButton::toggled, this,
            [this] { guard([this] { rbtTServicoClick(); }); });
    connect(rbtLServico, &QRadioButton::toggled, this,
            [this] { guard([this] { rbtLServicoClick(); }); });
    connect(btnEvento, &QToolButton::clicked, this,
            [this] { guard([this] { btnEventoClick(); }); });
    connect(btnServico, &QToolButton::clicked, this,
            [this] { guard([this] { btnServicoClick(); }); });
    // The two "Lista" radios are watched for F9 and the two edits for typed non-digits. The casts
    // give the braced list one common element type, without which it would not compile.
    for (QWidget* w : {static_cast<QWidget*>(rbtLEvento), static_cast<QWidget*>(rbtLServico),
                       static_cast<QWidget*>(edtConvDe), static_cast<QWidget*>(edtConvAte)})
        w->installEventFilter(this);

    // Each call puts its second widget right after its first, so the pairs have to be set in chain
    // order, from the first radio to the cancel button.
    setTabOrder(rbtTEvento, rbtLEvento);
    setTabOrder(rbtLEvento, rbtTServico);
    setTabOrder(rbtTServico, rbtLServico);
    setTabOrder(rbtLServico, edtConvDe);
    setTabOrder(edtConvDe, edtConvAte);
    setTabOrder(edtConvAte, sbtConfirma);
    setTabOrder(sbtConfirma, sbtCancel);
}

void TfrmFiltro::FormCreate() {
    TfrmFiltroPadrao::FormCreate();
    // Arms the one-time fill that FormActivate carries out.
    filtroUnit().boPrimVez = true;
    edtConvDe->clear();
    edtConvAte->clear();
}

void TfrmFiltro::FormActivate() {
    TfrmFiltroPadrao::FormActivate();
    update();
    FiltroUnitState& u = filtroUnit();
    // Only the first activation shows the filter: later ones (back from the
    // list or from a message box) must keep what the user has set since.
    if (!u.boPrimVez)
        return;
    // Cleared before the controls are filled, so an activation arriving in the meantime does not
    // fill them again. It also lets showEvent and activation both call this method: whichever
    // comes first does the work.
    u.boPrimVez = false;
    edtConvDe->setText(filtro_.Quantidade.De);
    edtConvAte->setText(filtro_.Quantidade.Ate);
    rbtTEvento->setChecked(filtro_.Evento.Todos);
    u.stEvento = filtro_.Evento.Lista;
    rbtLEvento->setChecked(!filtro_.Evento.Todos);
    rbtTServico->setChecked(filtro_.Servico.Todos);
    u.stServico = filtro_.Servico.Lista;
    rbtLServico->setChecked(!filtro_.Servico.Todos);
}

void TfrmFiltro::showEvent(QShowEvent* event) {
    TfrmFiltroPadrao::showEvent(event);
    // A platform that does not activate the window on show must still show
    // the filter, or a confirmation would write the design defaults over it.
    if (filtroUnit().boPrimVez)
        guard([this] { FormActivate(); });
}

void TfrmFiltro::FormClose() {
    TfrmFiltroPadrao::FormClose();
    FiltroUnitState& u = filtroUnit();
    // The result has to be copied out now, because the dialog will be gone when callers ask for
    // it. Clearing boIdCriado tells CriaFiltroOrcPadrao that the dialog went through its regular
    // close.
    u.modalResult = ModalResult();
    u.boIdCriado = false;
    // Released once the close has completed, so the next opening starts afresh.
    deleteLater();
}

void TfrmFiltro::rbtTEventoClick() {
    // A switch between the two radios fires both handlers. Both derive the same answer from
    // opposite buttons, so the order in which they run does not matter.
    btnEvento->setEnabled(!rbtTEvento->isChecked());
}

void TfrmFiltro::rbtLEventoClick() {
    btnEvento->setEnabled(rbtLEvento->isChecked());
}

void TfrmFiltro::rbtTServicoClick() {
    btnServico->setEnabled(!rbtTServico->isChecked());
}

void TfrmFiltro::rbtLServicoClick() {
    btnServico->setEnabled(rbtLServico->isChecked());
}

bool TfrmFiltro::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true ends the handling of the key, so F9 does not also reach the radio button
        // itself. Keys not handled here go on to the base class.
        if (watched == rbtLEvento && key->key() == Qt::Key_F9) {
            guard([this] { btnEventoClick(); });
            return true;
        }
        if (watched == rbtLServico && key->key() == Qt::Key_F9) {
            guard([this] { btnServicoClick(); });
            return true;
        }
        if ((watched == edtConvDe || watched == edtConvAte) && swallowsKey(key))
            return true;
    }
    return TfrmFiltroPadrao::eventFilter(watched, event);
}

void TfrmFiltro::chooseTypes(eventos::client::TADOIBQuery& query,
                             eventos::dataset::DataSource& source, const QString& keyField,
                             const QString& titleKey, const QString& emptyKey,
                             QRadioButton* focusOnFailure, QString& list) {
    // Opens the query on first use, refuses an empty result with the emptyKey text, then lets the
    // user pick into list. Whatever fails on the way, the focus returns to the "Lista" radio and
    // the exception goes on to the caller's guard.
    try {
        if (!query.Active())
            query.Open();
        if (query.IsEmpty())
            MensErro(msgPadrao.Msg(emptyKey), true);
        eventos::widgets::PesquisaLista(&source, keyField, msgPadrao.Msg(titleKey), false, list);
    } catch (...) {
        focusOnFailure->setFocus();
        throw;
    }
}

void TfrmFiltro::btnEventoClick() {
    // The picked codes go into the unit state, not into the caller's filter. They reach the filter
    // in sbtConfirmaClick, so a cancel after a pick leaves it untouched.
    chooseTypes(*qryTipoEvento, dtsTipoEvento, QStringLiteral("CDTIPOEVENTO"),
                QStringLiteral("EVENTO"), QStringLiteral("N_CAD_EVE"), rbtLEvento,
                filtroUnit().stEvento);
}

void TfrmFiltro::btnServicoClick() {
    chooseTypes(*qryTipoServico, dtsTipoServico, QStringLiteral("CDTPSERVEVEN"),
                QStringLiteral("SERVICO"), QStringLiteral("N_CAD_SERV"), rbtLServico,
                filtroUnit().stServico);
}

void TfrmFiltro::Vd_Lista() {
    const FiltroUnitState& u = filtroUnit();
    // Both gaps are worked out before any message, because the catch block needs to know which one
    // to focus. If both lists are missing, the event message comes first and throws, so the
    // service message waits for the next attempt. Focus is set in the catch block, after the
    // message has been raised.
    const bool eventoFalta = rbtLEvento->isChecked() && EmptyString(u.stEvento);
    const bool servicoFalta = rbtLServico->isChecked() && EmptyString(u.stServico);
    try {
        if (eventoFalta)
            MensErro(msgPadrao.Msg(QStringLiteral("LEvento")), true);
        if (servicoFalta)
            MensErro(msgPadrao.Msg(QStringLiteral("LServico")), true);
    } catch (...) {
        if (eventoFalta)
            rbtLEvento->setFocus();
        else if (servicoFalta)
            rbtLServico->setFocus();
        throw;
    }
}

int TfrmFiltro::guestBound(QLineEdit* edit) const {
    const QString text = eventos::client::AllTrim(edit->text());
    bool ok = false;
    // Typed text can hold digits only, so what typically fails here is a number too large for an
    // int, such as 9999999999. Callers pass fields they have found non-empty.
    const int value = text.toInt(&ok);
    if (!ok) {
        edit->setFocus();
        MensErro(QStringLiteral("\"%1\" não é um número inteiro válido.").arg(text), true);
    }
    return value;
}

void TfrmFiltro::Vd_Quantidade() {
    const bool temDe = !EmptyString(edtConvDe->text());
    const bool temAte = !EmptyString(edtConvAte->text());
    // Both bounds or neither must be given; two empty fields mean no guest range and pass. The
    // comparison is made on numbers, since as text "90" would sort after "100". 100 to 50 is
    // refused, 50 to 50 passes.
    if (temDe && temAte) {
        const int de = guestBound(edtConvDe);
        const int ate = guestBound(edtConvAte);
        if (ate < de) {
            edtConvDe->setFocus();
            MensErro(msgPadrao.Msg(QStringLiteral("QUANT_INI<QUANT_FIN")), true);
        }
    } else if (!temDe && temAte) {
        edtConvDe->setFocus();
        MensErro(msgPadrao.Msg(QStringLiteral("QUANT_INI_INFO")), true);
    } else if (temDe && !temAte) {
        edtConvAte->setFocus();
        MensErro(msgPadrao.Msg(QStringLiteral("QUANT_FIN_INFO")), true);
    }
}

void TfrmFiltro::sbtConfirmaClick() {
    // Both checks must come before the first assignment: they throw on bad input, which leaves the
    // caller's filter exactly as it was.
    Vd_Lista();
    Vd_Quantidade();
    const FiltroUnitState& u = filtroUnit();
    // The lists go back whatever the radio choice: "Todos" keeps the last
    // codes picked, so choosing "Lista" again starts from them.
    filtro_.Evento.Todos = rbtTEvento->isChecked();
    filtro_.Evento.Lista = u.stEvento;
    filtro_.Servico.Todos = rbtTServico->isChecked();
    filtro_.Servico.Lista = u.stServico;
    filtro_.Quantidade.Todos = EmptyString(edtConvDe->text());
    filtro_.Quantidade.De = edtConvDe->text();
    filtro_.Quantidade.Ate = edtConvAte->text();
    // The base confirmation comes last, so the filter is complete by the time the dialog ends.
    TfrmFiltroPadrao::sbtConfirmaClick();
}

void TfrmFiltro::sbtCancelClick() {
    TfrmFiltroPadrao::sbtCancelClick();
}

void TfrmFiltro::btfSaveOpcClick() {
    const FiltroUnitState& u = filtroUnit();
    // The values must be in the option list before the base class saves it, hence the base call at
    // the end. Loading runs the other way round, with the base call first.
    setOptionValue(kOptEvento, u.stEvento);
    setOptionValue(kOptServico, u.stServico);
    setOptionValue(kOptTodosEvento, boolText(rbtTEvento->isChecked()));
    setOptionValue(kOptTodosServico, boolText(rbtTServico->isChecked()));
    setOptionValue(kOptConvDe, edtConvDe->text());
    setOptionValue(kOptConvAte, edtConvAte->text());
    TfrmFiltroPadrao::btfSaveOpcClick();
}

void TfrmFiltro::btfLoadOpcClick() {
    TfrmFiltroPadrao::btfLoadOpcClick();
    FiltroUnitState& u = filtroUnit();
    // A loaded option list brings back the whole choice it was saved with; a
    // name it does not hold leaves that part as the user has it now.
    const auto has = [this](const QString& name) {
        // The "=" keeps a name from matching a longer one that begins the same way. The test is
        // for the line, not its value, because an empty value means something: "rbtTEvento="
        // selects "Lista", while no such line leaves the radios alone.
        const QString prefix = name + QLatin1Char('=');
        for (const QString& line : Opcoes)
            if (line.startsWith(prefix, Qt::CaseInsensitive))
                return true;
        return false;
    };
    if (has(kOptEvento))
        u.stEvento = optionValue(kOptEvento);
    if (has(kOptServico))
        u.stServico = optionValue(kOptServico);
    if (has(kOptTodosEvento)) {
        const bool todos = !optionValue(kOptTodosEvento).isEmpty();
        rbtTEvento->setChecked(todos);
        rbtLEvento->setChecked(!todos);
    }
    if (has(kOptTodosServico)) {
        const bool todos = !optionValue(kOptTodosServico).isEmpty();
        rbtTServico->setChecked(todos);
        rbtLServico->setChecked(!todos);
    }
    if (has(kOptConvDe))
        edtConvDe->setText(optionValue(kOptConvDe));
    if (has(kOptConvAte))
        edtConvAte->setText(optionValue(kOptConvAte));
    // Puts the lists now in force back into the options, so the two agree even if the loaded list
    // had no line for one of them.
    setOptionValue(kOptEvento, u.stEvento);
    setOptionValue(kOptServico, u.stServico);
}

// --- CriaFiltroOrcPadrao ------------------------------------------------------

namespace {

// Override cursors nest; each scope takes back exactly the one it pushed, also
// when the work in between throws.
class CursorScope {
  public:
    explicit CursorScope(Qt::CursorShape shape) { QApplication::setOverrideCursor(QCursor(shape)); }
    ~CursorScope() { QApplication::restoreOverrideCursor(); }
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;
};

} // namespace

bool CriaFiltroOrcPadrao(eventos::filter::TFiltro& filtro) {
    FiltroUnitState& u = filtroUnit();
    CursorScope hourglass(Qt::WaitCursor);
    // Clears the previous outcome first, so that an earlier confirmation cannot be taken for this
    // one if the dialog ends without a result.
    u.modalResult = eventos::client::mrNone;
    if (!u.boIdCriado || u.frmFiltro.isNull()) {
        // The last dialog may still wait for its release; it must go first,
        // or it could become the new one's parent and take it along.
        delete u.frmFiltro.data();
        // The active window may itself be a filter dialog, so the loop climbs to the first window
        // that is not one. With no active window the cast yields null, the loop ends at once and
        // the dialog gets no parent.
        QWidget* parent = QApplication::activeWindow();
        while (qobject_cast<TfrmFiltro*>(parent))
            parent = parent->parentWidget();
        u.frmFiltro = new TfrmFiltro(filtro, parent);
        // Set after the constructor has succeeded. If it throws, the flag stays false, the next
        // call starts afresh, and the hourglass is taken back by its scope.
        u.boIdCriado = true;
        u.frmFiltro->create();
    }
    // A guarded pointer turns null when the dialog is destroyed while its event loop runs, so the
    // test after exec() never touches a dead object.
    QPointer<TfrmFiltro> dialog = u.frmFiltro;
    {
        // The user works in the dialog with the ordinary pointer; the
        // hourglass is back for the moment the dialog takes to go away.
        CursorScope pointer(Qt::ArrowCursor);
        dialog->exec();
    }
    if (dialog && u.boIdCriado) {
        // Closed without passing through its close (the dialog was hidden by
        // other means): it still must not be reused half-finished.
        u.modalResult = dialog->ModalResult();
        u.boIdCriado = false;
        dialog->deleteLater();
    }
    // Read from the unit state, which FormClose or the block above has filled; the dialog may no
    // longer exist. Any result other than mrOk counts as not confirmed.
    return u.modalResult == eventos::client::mrOk;
}

int FiltroModalResult() {
    return filtroUnit().modalResult;
}

bool FiltroConfirmado() {
    return filtroUnit().modalResult == eventos::client::mrOk;
}

} // namespace eventos::filter
