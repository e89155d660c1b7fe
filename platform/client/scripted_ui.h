#pragma once
// ScriptedUi: the UI services of a test. The test scripts, in order, every
// dialog the code under test is expected to show and how the "user" answers;
// anything not scripted, out of order or with another text fails the running
// test (ADD_FAILURE) and is answered with a refusal. Everything shown is
// recorded so a test can assert on it afterwards.
//
//     ScriptedUi ui;                       // installs itself, restores on exit
//     ui.expectQuestion("Deseja cancelar o item?", mrYes)
//       .expectError("Produto já cadastrado.");
//     ... drive the code ...
//     ui.verify();                         // every scripted step happened
#include "platform/client/uiservices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <concepts>
#include <deque>
#include <functional>

namespace eventos::client {

// What an expectation requires of a text: anything, the exact text, or a part.
class TextMatch {
  public:
    TextMatch() = default; // any text
    TextMatch(const QString& exact) : mode_(Mode::Exact), text_(exact) {}
    TextMatch(const char* exact) : TextMatch(QString::fromUtf8(exact)) {}
    static TextMatch any() { return TextMatch(); }
    static TextMatch containing(const QString& part) {
        TextMatch m(part);
        m.mode_ = Mode::Contains;
        return m;
    }
    bool matches(const QString& text) const;
    QString describe() const;

  private:
    enum class Mode { Any, Exact, Contains };
    Mode mode_ = Mode::Any;
    QString text_;
};

class ScriptedUi : public UiServices {
  public:
    enum class Kind { Error, Question, Choice, Note, Pick, PickList, Procura, LoadBPL };

    // One interaction as it happened.
    struct Shown {
        Kind kind;
        QString text;          // message, or the pick dialog's title (before the bar)
        QString emptyText;     // Pick: the text after the bar of the title
        QStringList captions;  // Choice
        QList<Button> buttons; // Question
        DialogType type = DialogType::Information;
        QString code;        // LoadBPL: screen code; PickList: the code field
        QVariantList params; // LoadBPL
        int result = 0;      // Question / Choice: the answer given
        bool busy = false;   // whether the busy indicator was on the screen at the time
    };

    using RowPredicate = std::function<bool(eventos::dataset::DataSet&)>;

    // install: make this the UI in force until destruction (the previous one
    // comes back then).
    explicit ScriptedUi(bool install = true);
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // --- the script, consumed in order ---------------------------------------
    ScriptedUi& expectError(TextMatch text = {});
    // The same, with what the test looks at while the box is up.
    ScriptedUi& expectError(TextMatch text, std::function<void()> whileShown);
    ScriptedUi& expectQuestion(TextMatch text, int answer);
    ScriptedUi& expectChoice(int answer, TextMatch text = {});
    ScriptedUi& expectNote(TextMatch text = {});
    // Pick dialogs (Pesquisar): the row (0-based, in the set's view order) the
    // user picks, the first row a predicate accepts, or cancel (false).
    ScriptedUi& expectPick(int row, TextMatch title = {});
    ScriptedUi& expectPick(RowPredicate predicate, TextMatch title = {});
    template <class B>
    requires std::same_as<B, bool> ScriptedUi& expectPick(B pick, TextMatch title = {}) {
        return pick ? expectPickCurrent(title) : expectPickCancel(title);
    }
    ScriptedUi& expectPickCancel(TextMatch title = {});
    ScriptedUi& expectPickCurrent(TextMatch title = {});
    // A pick dialog over a set with no rows: it shows its empty-list text.
    ScriptedUi& expectPickEmpty(TextMatch emptyText = {});
    // Multi-pick (PesquisaLista): the "001,003" answer; "" is a cancel.
    ScriptedUi& expectPickList(const QString& result, TextMatch title = {});
    // Find dialog (Procura): act moves the set as the user's search would.
    ScriptedUi& expectProcura(std::function<void(eventos::dataset::DataSet&)> act = {});
    // Screen loader: the callback plays the loaded screen (it may throw).
    ScriptedUi& expectLoadBPL(const QString& code,
                              std::function<void(const QVariantList&)> screen = {});

    // Fails the test for every scripted step that did not happen, and for a
    // busy indicator left on. Runs on destruction unless called before.
    void verify();
    bool allConsumed() const { return script_.empty(); }
    int pending() const { return static_cast<int>(script_.size()); }

    // Lenient: unscripted errors and notes are recorded instead of failing.
    void setLenient(bool on) { lenient_ = on; }

    // --- what happened -------------------------------------------------------
    const QList<Shown>& shown() const { return shown_; }
    QStringList texts(Kind kind) const;
    QStringList errors() const { return texts(Kind::Error); }
    QStringList notes() const { return texts(Kind::Note); }
    QStringList questions() const { return texts(Kind::Question); }
    void clearShown() { shown_.clear(); }

    // Busy indicator; safe to read from another thread (e.g. a test server's
    // handler asking whether the indicator is on during the call).
    int busyOnCount() const { return busyOn_.load(); }
    int busyOffCount() const { return busyOff_.load(); }
    int busyDepth() const { return depth_.load(); }
    // Work under the indicator is under way (also while a dialog sets it aside).
    bool busy() const { return depth_.load() > 0; }
    // The indicator is on the screen now.
    bool busyShown() const;
    QList<int> busyKinds() const { return kinds_; }

    // --- UiServices ------------------------------------------------------------
    void busyOn(int kind) override;
    void busyOff() override;

  protected:
    void doShowError(const QString& text) override;
    int doQuestion(const QString& text, DialogType type, QList<Button> buttons) override;
    int doChoice(const QString& text, DialogType type, const QStringList& captions) override;
    void doNote(const QString& text) override;
    bool doPesquisar(eventos::dataset::DataSource* source, const QString& title, bool flag1,
                     bool flag2) override;
    QString doPesquisaLista(eventos::dataset::DataSet* set, const QString& title,
                            const QString& codeField, const QString& preselected) override;
    void doProcura(eventos::dataset::DataSet* set) override;
    void doLoadBPL(const QString& code, const QVariantList& params) override;
    void busySetAside() override;
    void busyBack() override;

  private:
    enum class PickMode { Row, Predicate, Cancel, Current, Empty };
    struct Step {
        Kind kind;
        TextMatch text;
        int answer = 0;
        PickMode pick = PickMode::Row;
        RowPredicate predicate;
        QString result;
        QString code;
        std::function<void(eventos::dataset::DataSet&)> act;
        std::function<void(const QVariantList&)> screen;
        std::function<void()> whileShown;
        QString describe() const;
    };

    static Step makeStep(Kind kind, TextMatch text);
    static Shown shownOf(Kind kind, const QString& text, DialogType type = DialogType::Information);
    ScriptedUi& push(Step step);
    // The next step when it is of this kind; otherwise the test fails and
    // false comes back (the caller answers with a refusal).
    bool take(Kind kind, const QString& what, Step* out);
    void record(Shown s);

    std::deque<Step> script_;
    QList<Shown> shown_;
    QList<int> kinds_;
    std::atomic<int> busyOn_{0}, busyOff_{0}, depth_{0};
    // The depth at each dialog still up: the indicator shows above the last.
    QList<int> setAsideAt_;
    bool installed_ = false;
    UiServices* previous_ = nullptr;
    bool verified_ = false;
    bool lenient_ = false;
};

QString kindName(ScriptedUi::Kind kind);

} // namespace eventos::client
