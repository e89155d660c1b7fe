// The saving part: confirming a budget. Nothing is sent while the user edits;
// the confirmation posts what is being typed, gives a new budget's number to
// its lines and sends the five change logs in one call. Only a successful
// call merges them, so a refused or failed one leaves every change in place
// for the user to correct and confirm again.
#include "screen/saving/saving_part.h"

#include "contracts/server_interface.h"
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/client/netconnection.h"
#include "platform/client/uiservices.h"
#include "platform/widgets/dbgrid.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QJsonArray>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace eventos::screen {

using eventos::client::BusyScope;
using eventos::client::EmptyString;
using eventos::contracts::OptionalChanges;
using eventos::dataset::DataSet;
using eventos::dataset::State;

namespace {

const QString kNrOrcamento = QStringLiteral("NRORCAEVENTO");

// The set's before-post and after-post reactions off while the budget number
// is written into its lines, back also when a line fails.
class PostHooksOff {
  public:
    explicit PostHooksOff(DataSet& set)
        : set_(set), beforePost_(std::exchange(set.beforePost, nullptr)),
          afterPost_(std::exchange(set.afterPost, nullptr)) {}
    ~PostHooksOff() {
        set_.beforePost = std::move(beforePost_);
        set_.afterPost = std::move(afterPost_);
    }
    PostHooksOff(const PostHooksOff&) = delete;
    PostHooksOff& operator=(const PostHooksOff&) = delete;

  private:
    DataSet& set_;
    DataSet::Hook beforePost_, afterPost_;
};

// Posts the record being typed. A new row nobody typed in (the empty line a
// page change opens, a row added with the Down key) is dropped instead: it
// holds nothing to store and its checks would only stop the confirmation.
void postOrDropUntouched(DataSet& set) {
    if (!set.active() || !set.isEditing())
        return;
    if (set.state() == State::Insert) {
        // Text still in a control counts as typed.
        emit set.updateRecordRequested();
        if (!set.isEditing())
            return;
        if (!set.modified()) {
            set.cancel();
            return;
        }
    }
    set.post();
}

// Every record of the set without a budget number (lines typed before a new
// header had one) receives the header's, as typed text and through a post.
void stampNumber(DataSet& set, const QString& numero,
                 const std::function<bool(const DataSet&)>& wanted = {}) {
    if (!set.active() || set.isEmpty())
        return;
    set.first();
    while (!set.eof()) {
        if (EmptyString(fieldText(set, kNrOrcamento)) && (!wanted || wanted(set))) {
            set.edit();
            set.fieldByName(kNrOrcamento).setAsString(numero);
            set.post();
        }
        set.next();
    }
}

OptionalChanges packetOf(const DataSet& set) {
    if (!set.active() || set.changeCount() < 1)
        return std::nullopt;
    return set.delta();
}

// Told once the budget is stored: what failed afterwards did not lose it.
const QString kRepricingFailed = QStringLiteral(
    "O orçamento foi gravado, mas os valores unitários dos itens não foram recalculados para a "
    "nova quantidade de convidados:\n%1");

} // namespace

QList<DataSet*> SavingPart::budgetSets() const {
    return {&S.cdsOrcaFesta, &S.items().cdsItemOrca, &S.labour().cdsMaoObra, &S.cdsObsExt,
            &S.halls().cdsSalao};
}

bool SavingPart::hasPendingChanges() const {
    for (const DataSet* set : budgetSets())
        if (set->active() && (set->isEditing() || set->changeCount() > 0))
            return true;
    return false;
}

void SavingPart::sbtConfirmarClick() {
    UnitState& u = unit();
    {
        BusyScope busy(eventos::client::kBusySaving);
        try {
            // The labour line's check reads the charged value as typed in its cell.
            u.stAuxVrCobrado = eventos::widgets::GridText(*S.labour().dbgMaoObra,
                                                          QStringLiteral("VRCOBRMOBRA"), false);
            S.labour().Vd_Equipe(/*obrigatorio=*/true);
            postPending();
            const OptionalChanges orcamento = packetOf(S.cdsOrcaFesta);
            stampBudgetNumber();
            dropEmptyNewObservation();
            refusedByServer_ = true;
            S.server(/*showErrors=*/false)
                .SetConfirmar(orcamento, packetOf(S.items().cdsItemOrca),
                              packetOf(S.labour().cdsMaoObra), packetOf(S.cdsObsExt),
                              packetOf(S.halls().cdsSalao));
            refusedByServer_ = false;
        } catch (...) {
            // The budget back in editing before the user reads why.
            keepEditingAfterFailure();
            reportFailure();
        }
        headerReopened_ = false;

        // Stored: what was sent becomes the state last confirmed.
        S.items().cdsItemOrca.setFiltered(false);
        S.labour().cdsMaoObra.setFiltered(false);
        for (DataSet* set : budgetSets())
            if (set->active() && set->changeCount() > 0)
                set->mergeChangeLog();

        if (u.boAlteraPreco)
            repriceItems();
        u.boAlteraPreco = false;

        // Back on the saved budget, with its lines as the server holds them.
        S.DadosOrcamento();
    }
    u.boReposiciona = false;
}

void SavingPart::postPending() {
    postOrDropUntouched(S.items().cdsItemOrca);
    postOrDropUntouched(S.labour().cdsMaoObra);
    DataSet& header = S.cdsOrcaFesta;
    if (headerReopened_ && header.state() == State::Edit) {
        // Put back into edit by a failed confirmation and untouched since: its
        // changes are in the change log already and its checks (the guests
        // question) were answered then. It leaves the edit without its cancel
        // reaction, which would discard the observation's changes.
        emit header.updateRecordRequested();
        if (header.state() == State::Edit && !header.modified() &&
            S.header().medDuracao->text() == reopenedDuration_) {
            const auto beforeCancel = std::exchange(header.beforeCancel, nullptr);
            const auto afterCancel = std::exchange(header.afterCancel, nullptr);
            header.cancel();
            header.beforeCancel = beforeCancel;
            header.afterCancel = afterCancel;
        }
    }
    headerReopened_ = false;
    if (header.active() && header.isEditing())
        header.post(); // a new budget receives its number here
    postOrDropUntouched(S.cdsObsExt);
    postOrDropUntouched(S.halls().cdsSalao);
}

void SavingPart::stampBudgetNumber() {
    const QString numero = fieldText(S.cdsOrcaFesta, kNrOrcamento);
    {
        // The product lines were checked when they were posted.
        DataSet& itens = S.items().cdsItemOrca;
        const PostHooksOff off(itens);
        stampNumber(itens, numero);
    }
    // A labour line without a shift keeps no number: the server refuses it.
    stampNumber(S.labour().cdsMaoObra, numero, [](const DataSet& line) {
        return !EmptyString(fieldText(line, QStringLiteral("NRTURNO")));
    });
    stampNumber(S.halls().cdsSalao, numero);
    stampNumber(S.cdsObsExt, numero);
}

void SavingPart::dropEmptyNewObservation() {
    // An observation inserted and left empty has nothing to store; one that
    // was stored and emptied travels, so that the server drops its text too.
    DataSet& obs = S.cdsObsExt;
    if (!obs.active() || obs.isEmpty() || obs.changeCount() < 1)
        return;
    const auto delta = obs.delta();
    const int text = delta.indexOf(QStringLiteral("TXOBSEXTOREV"));
    const int numero = delta.indexOf(kNrOrcamento);
    if (text < 0 || numero < 0)
        return;
    auto isEmptyText = [](const QVariant& v) {
        return !v.isValid() || v.isNull() || v.toByteArray().trimmed().isEmpty();
    };
    QStringList emptyInserts;
    for (const auto& change : delta.changes)
        if (change.op == eventos::dataset::Change::Op::Insert &&
            isEmptyText(change.newValues[text]))
            emptyInserts << change.newValues[numero].toString().trimmed();
    if (emptyInserts.isEmpty())
        return;
    obs.first();
    while (!obs.eof()) {
        const auto& field = obs.fieldByName(QStringLiteral("TXOBSEXTOREV"));
        if (isEmptyText(field.value()) &&
            emptyInserts.contains(fieldText(obs, kNrOrcamento).trimmed()))
            obs.remove(); // an insert removed again leaves nothing in the log
        else
            obs.next();
    }
}

void SavingPart::reportFailure() {
    try {
        throw;
    } catch (const eventos::client::SilentAbort&) {
        throw; // said already
    } catch (const std::exception& e) {
        eventos::client::MensErro(QString::fromUtf8(e.what()));
    }
}

void SavingPart::keepEditingAfterFailure() {
    // The header posted before a later step failed is browsing again; the
    // budget must stay in editing, or a page change would load the stored
    // lines over the pending ones and confirm and cancel would be gone.
    DataSet& header = S.cdsOrcaFesta;
    try {
        if (header.active() && header.state() == State::Browse && !header.isEmpty() &&
            hasPendingChanges()) {
            header.edit();
            headerReopened_ = true;
            reopenedDuration_ = S.header().medDuracao->text();
        }
    } catch (...) {
        // The failure being reported is the one that matters.
    }
}

void SavingPart::repriceItems() {
    const DataSet& header = S.cdsOrcaFesta;
    const UnitState& u = unit();
    try {
        eventos::client::CheckResultServ(
            S.netLancPadrao.call(
                QStringLiteral("SetAtuValorUni"),
                {fieldText(header, QStringLiteral("CDFILIAL")), fieldText(header, kNrOrcamento),
                 fieldText(header, QStringLiteral("CDPRECOBASE")),
                 fieldNumber(header, QStringLiteral("QTCONVORCEVE")), u.stAltQtde}),
            /*showError=*/false, 0);
    } catch (const std::exception& e) {
        // The consent is not kept for a later try: the next load of the lines
        // clears it anyway, and a promise nobody keeps is worse than none.
        eventos::client::ui().showError(kRepricingFailed.arg(QString::fromUtf8(e.what())));
    }
}

} // namespace eventos::screen
