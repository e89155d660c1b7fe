/*
 * Runs a lookup from a button click or from F9 in the associated control, both ending in
 * pesquisar(). That method prepares the data source's set, places it on the typed code and hands
 * it to ui(), which shows the dialog. The free functions reach the same ui() services without a
 * button.
 */
#include "platform/widgets/btnpesquisa.h"

#include "platform/client/abort.h"
#include "platform/client/uiservices.h"
#include "platform/widgets/qtui.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace eventos::widgets {

using eventos::client::ui;
using eventos::dataset::DataSet;
using eventos::dataset::DataSource;

namespace {

// Packs both texts into the single title argument of ui().pesquisar: "Clientes" and "Sem clientes"
// become "Clientes|Sem clientes".
QString combinedTitle(const QString& title, const QString& emptyError) {
    return emptyError.isEmpty() ? title : title + QLatin1Char('|') + emptyError;
}

} // namespace

TBtnPesquisa::TBtnPesquisa(QWidget* parent) : QToolButton(parent) {
    setText(QStringLiteral("..."));
    setToolTip(QStringLiteral("Pesquisar (F9)"));
    // A click leaves the keyboard focus in the code edit.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this,
            [this] { eventos::client::guard([this] { pesquisar(); }); });
}

TBtnPesquisa::~TBtnPesquisa() {
    // The QPointer is null when the control was destroyed before the button.
    if (associate_)
        associate_->removeEventFilter(this);
}

void TBtnPesquisa::setAssociate(QWidget* control) {
    if (associate_)
        associate_->removeEventFilter(this);
    associate_ = control;
    if (associate_)
        associate_->installEventFilter(this);
}

void TBtnPesquisa::setDataSource(DataSource* source) {
    source_ = source;
}

bool TBtnPesquisa::pesquisar() {
    if (!isEnabled())
        return false;
    // Runs before the set is read, so the handler may still set up the query or give the source
    // another set.
    if (OnBeforePesq)
        OnBeforePesq(*this);
    DataSet* set = source_ ? source_->dataSet() : nullptr;
    // The query is opened only when the source has no set or shows the query's own; a source
    // standing on another record set leaves the query closed.
    if (query_ && (!set || set == &query_->dataSet()) && !query_->Active())
        query_->Open();
    // Read again because the source may have received its set while the query was opening.
    set = source_ ? source_->dataSet() : nullptr;
    if (!set)
        throw eventos::client::ProgrammingError(
            QStringLiteral("O botão de pesquisa %1 não tem dados a pesquisar.").arg(objectName()));
    if (!set->active())
        set->createDataSet();
    if (!FieldCodigo.isEmpty() && !set->isEmpty()) {
        if (auto* edit = qobject_cast<QLineEdit*>(associate_.data())) {
            const QString code = edit->text().trimmed();
            // The result of locate is ignored: a code that is not found still opens the dialog.
            if (!code.isEmpty() && set->findField(FieldCodigo))
                set->locate(FieldCodigo, {code});
        }
    }
    // A cancel ends here, so neither OnAfterPesq nor picked() follows.
    if (!ui().pesquisar(source_, combinedTitle(Title, EmptyError), false, true))
        return false;
    // The handler runs before the signal, so slots of picked() find its work done; if it throws,
    // the signal is not sent.
    if (OnAfterPesq)
        OnAfterPesq(*this, *set);
    emit picked();
    return true;
}

bool TBtnPesquisa::eventFilter(QObject* watched, QEvent* event) {
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // A hidden or disabled button leaves F9 to the control. Otherwise the key is consumed,
        // even when the user then cancels the dialog.
        if (ke->key() == Qt::Key_F9 && ke->modifiers() == Qt::NoModifier && isVisible() &&
            isEnabled()) {
            eventos::client::guard([this] { pesquisar(); });
            return true;
        }
    }
    return QToolButton::eventFilter(watched, event);
}

bool Pesquisar(eventos::client::TADOIBQuery& query, DataSource* source, const QString& title,
               bool flag1, bool flag2) {
    if (!query.Active())
        query.Open();
    // The query decides which rows are shown: a source that stands on another set is switched to
    // the query's set and stays there afterwards.
    if (source && source->dataSet() != &query.dataSet())
        source->setDataSet(&query.dataSet());
    return ui().pesquisar(source, title, flag1, flag2);
}

bool Pesquisar(DataSource* source, const QString& title, bool flag1, bool flag2) {
    return ui().pesquisar(source, title, flag1, flag2);
}

void PesquisaLista(DataSource* source, const QString& codeField, const QString& title, bool,
                   QString& list) {
    DataSet* set = source ? source->dataSet() : nullptr;
    // The cancel flag describes the latest dialog, so it has to be read right after this call.
    // With a ui() that is not a QtUi, the result replaces the list as it is, even when empty.
    const QString result = ui().pesquisaLista(set, title, codeField, list);
    // The Qt dialog tells a cancel apart from an empty choice; keep the list then.
    if (auto* qt = dynamic_cast<QtUi*>(&ui()); qt && qt->lastListCancelled())
        return;
    list = result;
}

void Procura(DataSet* set) {
    ui().procura(set);
}

} // namespace eventos::widgets
