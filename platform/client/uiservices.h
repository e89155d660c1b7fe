#pragma once
// Everything interactive goes through this interface: the Qt implementation
// (platform/widgets) shows real dialogs; tests install ScriptedUi, which answers
// as the test says and fails the test on a dialog nobody expected.
#include "platform/client/messages.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace eventos::dataset {
class DataSet;
class DataSource;
} // namespace eventos::dataset

namespace eventos::client {

class UiServices {
  public:
    virtual ~UiServices() = default;

    virtual void showError(const QString& text) = 0;
    // Question box; returns the modal result (mrYes, mrNo, ...).
    virtual int question(const QString& text, DialogType type, QList<Button> buttons) = 0;
    // One button per caption; returns mrFirstCaption + index, mrNone when closed.
    virtual int choice(const QString& text, DialogType type, const QStringList& captions) = 0;
    // Information box with one OK button.
    virtual void note(const QString& text) = 0;

    // Pick dialog over the source's set (opened by the caller, or by the dialog
    // when the set is a closed lookup query's). title may be "TITLE|EMPTY TEXT":
    // with no rows the empty text is shown instead. True when a row was picked;
    // the set then stands on it.
    virtual bool pesquisar(eventos::dataset::DataSource* source, const QString& title, bool flag1,
                           bool flag2) = 0;
    // Multi-pick; returns the picked values of codeField joined by commas
    // ("001,003"), or "" when cancelled. preselected: such a list to start from.
    virtual QString pesquisaLista(eventos::dataset::DataSet* set, const QString& title,
                                  const QString& codeField, const QString& preselected) = 0;
    // Find dialog over a set: moves its current record to the found one.
    virtual void procura(eventos::dataset::DataSet* set) = 0;

    // Busy indicator (kind 1 saving, 6 loading): shown until busyOff, input to
    // the screen held off meanwhile. Nests.
    virtual void busyOn(int kind) = 0;
    virtual void busyOff() = 0;

    // Runs a screen module by its code with the given parameters and returns when
    // that screen is done. Throws ProgrammingError-free: a missing module shows a
    // Portuguese error and throws SilentAbort.
    virtual void loadBPL(const QString& code, const QVariantList& params) = 0;
};

// The services in force (set by the host, or by a test). Never null once set.
UiServices& ui();
void setUi(UiServices* services); // nullptr: back to the console fallback
// The services installed with setUi, or nullptr while the fallback is in force.
UiServices* installedUi();

// ActiveShowAvi / DeactiveShowAvi, and a scope that turns the indicator off
// again also when the work in between throws.
void ActiveShowAvi(int kind);
void DeactiveShowAvi();
class BusyScope {
  public:
    explicit BusyScope(int kind) { ActiveShowAvi(kind); }
    ~BusyScope() { DeactiveShowAvi(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

} // namespace eventos::client
