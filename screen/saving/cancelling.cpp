// The saving part: the cancel command. On a page of lines it drops the line
// being typed; elsewhere it throws away every unconfirmed change of the budget
// and returns to the list. Nothing is sent to the server.
#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "platform/client/uiservices.h"
#include "screen/saving/saving_part.h"

#include "screen/shell/frm_lanc_padrao.h"
#include <QApplication>

#include <exception>
#include <functional>
#include <utility>

namespace eventos::screen {

using eventos::client::Button;
using eventos::client::DialogType;
using eventos::client::mrYes;
using eventos::client::ui;
using eventos::dataset::DataSet;
using eventos::dataset::State;

namespace {

bool ask(const eventos::client::TMessages& table, const char* key) {
    return ui().question(table.Msg(QString::fromLatin1(key)), DialogType::Confirmation,
                         {Button::Yes, Button::No}) == mrYes;
}

void cancelEdit(DataSet& set) {
    if (set.active() && set.isEditing())
        set.cancel();
}

void discardChanges(DataSet& set) {
    if (set.active() && set.changeCount() > 0)
        set.cancelUpdates();
}

// Runs every step of a cancel even when one fails, so that no set is left
// half cancelled; the first failure is reported once all have run.
class AllSteps {
  public:
    void operator()(const std::function<void()>& step) {
        try {
            step();
        } catch (...) {
            if (!first_)
                first_ = std::current_exception();
        }
    }
    void rethrowFirst() const {
        if (first_)
            std::rethrow_exception(first_);
    }

  private:
    std::exception_ptr first_;
};

// The header's state-change reaction off while several sets are cancelled
// (each would re-enable pages and commands midway); on again afterwards,
// whatever failed, and run once for the state now reached.
class StateChangeOff {
  public:
    explicit StateChangeOff(TfrmLancPadrao& screen)
        : screen_(screen), was_(screen.dtsPadraoStateChangeAttached) {
        screen_.dtsPadraoStateChangeAttached = false;
    }
    ~StateChangeOff() {
        screen_.dtsPadraoStateChangeAttached = was_;
        if (was_)
            eventos::client::guard([this] { screen_.dtsPadraoStateChange(); });
    }
    StateChangeOff(const StateChangeOff&) = delete;
    StateChangeOff& operator=(const StateChangeOff&) = delete;

  private:
    TfrmLancPadrao& screen_;
    bool was_;
};

} // namespace

void SavingPart::sbtCancelarClick() {
    DataSet& itens = S.items().cdsItemOrca;
    const QString nrOrcamento = fieldText(itens, QStringLiteral("NRORCAEVENTO"));
    const QString nrItem = fieldText(itens, QStringLiteral("NRITEMORCEVE"));
    DataSet& maoObra = S.labour().cdsMaoObra;
    DataSet& salao = S.halls().cdsSalao;
    const Page page = S.currentPage();

    if (page == Page::Itens && itens.isEditing()) {
        if (ask(S.msgPadrao, "CANC_ITEM"))
            itens.cancel();
    } else if (page == Page::MaoObra && maoObra.isEditing()) {
        if (ask(S.msgPadrao, "CANC_MOBRA"))
            maoObra.cancel();
    } else if (page == Page::DadosAdic && salao.isEditing()) {
        if (ask(S.msgPadrao, "CANC_SALAO"))
            salao.cancel();
    } else if (ask(S.msgFormPadrao, "Canc")) {
        cancelBudget(nrOrcamento, nrItem);
    }
    S.HabilitaBotoes();
}

// The control the user was typing in went away with its page: the keyboard
// goes on in the list, unless the focus is already on the list page or in
// the branch panel.
void SavingPart::focusListAfterCancel() {
    if (S.currentPage() != Page::List || !S.dbgPadrao->isVisible() || !S.dbgPadrao->isEnabled())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->isVisible() &&
        (S.tshFolhaDados->isAncestorOf(focus) || S.header().medCdFilial == focus))
        return;
    S.dbgPadrao->setFocus(Qt::OtherFocusReason);
}

void SavingPart::cancelBudget(const QString& nrOrcamento, const QString& nrItem) {
    headerReopened_ = false;
    DataSet& itens = S.items().cdsItemOrca;
    DataSet& header = S.cdsOrcaFesta;
    AllSteps step;
    {
        const StateChangeOff quiet(S);
        step([&] { cancelEdit(itens); });
        step([&] { discardChanges(itens); });
        // What the focused header edit still holds is dropped with the edit:
        // a bound control shows the stored value again once its set leaves
        // editing. The header's cancel reaction discards the observation's
        // changes and shows the header as stored.
        step([&] { cancelEdit(header); });
        step([&] { discardChanges(header); });
        step([&] { cancelEdit(S.labour().cdsMaoObra); });
        step([&] { discardChanges(S.labour().cdsMaoObra); });
        step([&] { cancelEdit(S.cdsObsExt); });
        step([&] { cancelEdit(S.halls().cdsSalao); });
        step([&] { discardChanges(S.halls().cdsSalao); });
        step([&] { discardChanges(S.cdsObsExt); });
        step([&] {
            if (itens.active() && itens.state() == State::Browse && !itens.isEmpty() &&
                fieldText(itens, QStringLiteral("NRORCAEVENTO")) == nrOrcamento &&
                S.currentPage() == Page::Itens)
                itens.locate(QStringLiteral("NRITEMORCEVE"), {nrItem});
        });
        step([&] { S.SetActivePage(S.tshFolhaDados); });
    }
    // After a refused confirmation the list and the lines on screen are the
    // ones read before: the header and its details come again from the server.
    if (std::exchange(refusedByServer_, false))
        step([&] {
            const QString numero = fieldText(header, QStringLiteral("NRORCAEVENTO"));
            S.DadosOrcamento();
            // Found again by its number also when another user changed what
            // the list finds a budget by (its guests, its types).
            if (!numero.isEmpty() && fieldText(header, QStringLiteral("NRORCAEVENTO")) != numero &&
                header.locate(QStringLiteral("NRORCAEVENTO"), {numero}))
                S.pgcPadraoChange();
        });
    // Once the list page is enabled again.
    step([&] { focusListAfterCancel(); });
    step.rethrowFirst();
}

bool SavingPart::askToDropBudget() {
    if (!hasPendingChanges())
        return true;
    // Asked on the way to something else (another budget, another branch):
    // an Enter pressed out of habit keeps what was typed.
    if (ui().question(S.msgFormPadrao.Msg(QStringLiteral("Canc")), DialogType::Confirmation,
                      {Button::No, Button::Yes}) != mrYes)
        return false;
    cancelBudget();
    return true;
}

} // namespace eventos::screen
