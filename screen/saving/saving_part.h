#pragma once
// The saving part of the standard-budget screen: confirming, cancelling and
// deleting a budget across the header and the other parts.
//
// Implementations: saving/saving_part.cpp (confirming), saving/cancelling.cpp
// (the cancel command, line by line or the whole budget), saving/deleting.cpp
// (the delete command, page by page).
#include "screen/shell/screen_part.h"

#include <QList>
#include <QString>

namespace eventos::dataset {
class DataSet;
}

namespace eventos::screen {

class SavingPart : public ScreenPart {
  public:
    explicit SavingPart(TfrmLancPadrao& screen) : ScreenPart(screen) {}

    /// \name Confirming (saving/saving_part.cpp)
    /// @{
    // Stores header, product lines, labour, observation and halls in one call,
    // then re-prices when agreed and fetches the list again. A failure leaves
    // every change log unmerged and every typed value in place.
    void sbtConfirmarClick();
    /// @}

    /// \name Cancelling (saving/cancelling.cpp)
    /// @{
    void sbtCancelarClick();
    // Throws away every unconfirmed change of the budget and shows the list;
    // every step runs even when one before it fails. nrOrcamento and nrItem
    // name the product line found again when the Itens page is still shown.
    void cancelBudget(const QString& nrOrcamento = {}, const QString& nrItem = {});
    void focusListAfterCancel();
    // Before something drops the budget on screen (another branch): with
    // unconfirmed changes asks the general cancel question; Yes cancels them
    // all and gives true, No gives false and changes nothing.
    bool askToDropBudget();
    /// @}

    /// \name Deleting (saving/deleting.cpp)
    /// @{
    void sbtExcluirClick();
    // The delete command is removing the record it sends at once.
    bool sendingDeletion() const { return sendingDeletion_; }
    /// @}

    // The five sets stored together, in the order they are saved.
    QList<dataset::DataSet*> budgetSets() const;
    // A set of the budget being edited or inserted, or a change not yet confirmed.
    bool hasPendingChanges() const;

  private:
    void postPending();
    void stampBudgetNumber();
    void dropEmptyNewObservation();
    void keepEditingAfterFailure();
    // Inside a catch: shows the failure being handled (a server's refusal,
    // left unshown by the call) and ends the command silently.
    [[noreturn]] void reportFailure();
    void repriceItems();
    // The header was put back into edit by a failed confirmation, with the
    // duration text it showed then: untouched, it is not posted (and its
    // checks do not ask again) on the next confirmation.
    bool headerReopened_ = false;
    bool sendingDeletion_ = false;
    // The server refused the budget's confirmation: what the screen read may
    // be stale (another user changed it), so a general cancel shows the
    // budget as the server holds it now.
    bool refusedByServer_ = false;
    QString reopenedDuration_;
};

} // namespace eventos::screen
