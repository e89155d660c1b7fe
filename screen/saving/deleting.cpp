// The saving part: the delete command. It removes what the page in front
// shows and sends that set's change log at once; afterwards the list is
// fetched again.
#include "contracts/server_interface.h"
#include "platform/client/abort.h"
#include "platform/client/uiservices.h"
#include "screen/saving/saving_part.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QScopedValueRollback>

#include <optional>

namespace eventos::screen {

using eventos::client::BusyScope;
using eventos::client::Button;
using eventos::client::DialogType;
using eventos::client::mrYes;
using eventos::client::ui;
using eventos::contracts::OptionalChanges;
using eventos::dataset::DataSet;

namespace kind = eventos::contracts::delete_kind;

namespace {

// What a page deletes: its set and the kind the server is told (none: the
// observation, which has a call of its own).
struct Target {
    DataSet* set;
    QString kind;
};

} // namespace

void SavingPart::sbtExcluirClick() {
    Target target{&S.cdsOrcaFesta, kind::header};
    switch (S.currentPage()) {
    case Page::Observacao:
        target = {&S.cdsObsExt, QString()};
        break;
    case Page::Itens:
        target = {&S.items().cdsItemOrca, kind::lines};
        break;
    case Page::MaoObra:
        target = {&S.labour().cdsMaoObra, kind::labour};
        break;
    case Page::DadosAdic:
        target = {&S.halls().cdsSalao, kind::halls};
        break;
    case Page::List:
    case Page::Header:
        break;
    }

    // A deletion cannot be undone: an Enter pressed out of habit answers No.
    const int answer = ui().question(S.msgFormPadrao.Msg(QStringLiteral("Excl")),
                                     DialogType::Confirmation, {Button::No, Button::Yes});
    if (answer == mrYes) {
        DataSet& set = *target.set;
        // The budget the user was on: a refused deletion leaves the list there,
        // so that the next command acts on the same budget.
        const QString numero = fieldText(S.cdsOrcaFesta, QStringLiteral("NRORCAEVENTO"));
        try {
            {
                const QScopedValueRollback sending(sendingDeletion_, true);
                set.remove();
            }
            {
                BusyScope busy(eventos::client::kBusySaving);
                if (set.changeCount() > 0) {
                    const DataSet* const sent = &set;
                    // A refusal is shown once the deleted record is back.
                    auto server = S.server(/*showErrors=*/false);
                    if (sent == &S.cdsObsExt) {
                        server.SetObsExt(set.delta());
                    } else {
                        auto packet = [&](const DataSet& candidate) -> OptionalChanges {
                            if (&candidate != sent)
                                return std::nullopt;
                            return set.delta();
                        };
                        server.SetDeletar(packet(S.cdsOrcaFesta), packet(S.items().cdsItemOrca),
                                          target.kind, packet(S.labour().cdsMaoObra),
                                          packet(S.halls().cdsSalao));
                    }
                    // Only what was sent is now stored.
                    set.mergeChangeLog();
                }
            }
            if (&set == &S.items().cdsItemOrca) {
                // The sums and totals under the lines without the deleted one.
                S.items().cdsItemOrcaAfterPost();
                S.items().VrTotalMaoObra();
            }
        } catch (...) {
            // The deleted record comes back; every other unconfirmed change of
            // the budget goes with the failure.
            headerReopened_ = false;
            for (DataSet* s : budgetSets())
                eventos::client::guard([s] {
                    if (s->active() && s->changeCount() > 0)
                        s->cancelUpdates();
                });
            eventos::client::guard([&] {
                DataSet& header = S.cdsOrcaFesta;
                if (header.active() && !header.isEditing() &&
                    fieldText(header, QStringLiteral("NRORCAEVENTO")) != numero)
                    header.locate(QStringLiteral("NRORCAEVENTO"), {numero});
            });
            reportFailure();
        }
    }
    S.sbtVerificarClick();
}

} // namespace eventos::screen
