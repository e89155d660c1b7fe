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

// The busy indicator's kinds, each with its own text.
inline constexpr int kBusySaving = 1;
inline constexpr int kBusyLoading = 6;

class UiServices {
  public:
    virtual ~UiServices() = default;

    // --- dialogs ----------------------------------------------------------------
    // While a dialog is up the busy indicator of the work that opened it is
    // off the screen, so that nothing covers the dialog's text and buttons;
    // it comes back for the work that follows. Work started from inside the
    // dialog (a screen run by loadBPL) shows it again for its own time.

    void showError(const QString& text);
    // Question box; returns the modal result (mrYes, mrNo, ...).
    int question(const QString& text, DialogType type, QList<Button> buttons);
    // One button per caption; returns mrFirstCaption + index, mrNone when closed.
    int choice(const QString& text, DialogType type, const QStringList& captions);
    // Information box with one OK button.
    void note(const QString& text);

    // Pick dialog over the source's set (opened by the caller, or by the dialog
    // when the set is a closed lookup query's). title may be "TITLE|EMPTY TEXT":
    // with no rows the empty text is shown instead. True when a row was picked;
    // the set then stands on it.
    bool pesquisar(eventos::dataset::DataSource* source, const QString& title, bool flag1,
                   bool flag2);
    // Multi-pick; returns the picked values of codeField joined by commas
    // ("001,003"), or "" when cancelled. preselected: such a list to start from.
    QString pesquisaLista(eventos::dataset::DataSet* set, const QString& title,
                          const QString& codeField, const QString& preselected);
    // Find dialog over a set: moves its current record to the found one.
    void procura(eventos::dataset::DataSet* set);

    // Runs a screen module by its code with the given parameters and returns when
    // that screen is done. Throws ProgrammingError-free: a missing module shows a
    // Portuguese error and throws SilentAbort.
    void loadBPL(const QString& code, const QVariantList& params);

    // --- busy indicator ---------------------------------------------------------
    // kind kBusySaving or kBusyLoading (any other: work in general): shown until
    // busyOff, input to the screen held off meanwhile. Nests.
    virtual void busyOn(int kind) = 0;
    virtual void busyOff() = 0;

  protected:
    // What each dialog does, run with the busy indicator set aside.
    virtual void doShowError(const QString& text) = 0;
    virtual int doQuestion(const QString& text, DialogType type, QList<Button> buttons) = 0;
    virtual int doChoice(const QString& text, DialogType type, const QStringList& captions) = 0;
    virtual void doNote(const QString& text) = 0;
    virtual bool doPesquisar(eventos::dataset::DataSource* source, const QString& title, bool flag1,
                             bool flag2) = 0;
    virtual QString doPesquisaLista(eventos::dataset::DataSet* set, const QString& title,
                                    const QString& codeField, const QString& preselected) = 0;
    virtual void doProcura(eventos::dataset::DataSet* set) = 0;
    virtual void doLoadBPL(const QString& code, const QVariantList& params) = 0;

    // busySetAside takes the indicator off the screen (and gives the input
    // back) without ending the work it stands for; busyOn from then on shows
    // it again until its busyOff. busyBack undoes the last busySetAside: the
    // indicator shows again when work is still under way. They pair and nest.
    virtual void busySetAside() = 0;
    virtual void busyBack() = 0;

  private:
    class DialogUp;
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
