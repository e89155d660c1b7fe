/*
 * Plays the user's part in a GoogleTest run. The expect methods queue steps, and the do methods,
 * which UiServices calls when the tested code wants a dialog, take the front step, compare its
 * text and answer from it. What was shown goes through record into a list the test can read later.
 * Mismatches are reported with ADD_FAILURE, which does not stop the test, so a refusal is still
 * returned and the code under test runs on. The busy indicator is a depth count plus a stack of
 * the depths at which open dialogs set it aside.
 */
#include "platform/client/scripted_ui.h"

#include "platform/client/lookupquery.h"
#include "platform/dataset/dataset.h"

#include <gtest/gtest.h>

namespace eventos::client {

namespace {

// Gives UTF-8 text that can be streamed into an ADD_FAILURE message.
std::string s(const QString& text) {
    return text.toStdString();
}

// A set handed to a pick dialog: open it when it is a closed lookup query's,
// as the real dialog does.
void openIfLookup(eventos::dataset::DataSet* set) {
    // An active set keeps its rows and position. A closed set that belongs to no query stays
    // closed, and doPesquisar then treats it as empty.
    if (set && !set->active())
        if (TADOIBQuery* query = TADOIBQuery::of(set))
            query->Open();
}

} // namespace

// Fields other than kind and text keep their defaults, so a pick step means row 0 until the caller
// sets pick and answer.
ScriptedUi::Step ScriptedUi::makeStep(Kind kind, TextMatch text) {
    Step st;
    st.kind = kind;
    st.text = std::move(text);
    return st;
}

ScriptedUi::Shown ScriptedUi::shownOf(Kind kind, const QString& text, DialogType type) {
    Shown shown;
    shown.kind = kind;
    shown.text = text;
    shown.type = type;
    return shown;
}

// Comparison is case-sensitive, and the whole text must agree in Exact mode. A Contains matcher
// with an empty part accepts any text.
bool TextMatch::matches(const QString& text) const {
    switch (mode_) {
    case Mode::Any:
        return true;
    case Mode::Exact:
        return text == text_;
    case Mode::Contains:
        return text.contains(text_);
    }
    return false;
}

QString TextMatch::describe() const {
    switch (mode_) {
    case Mode::Any:
        return QStringLiteral("<any text>");
    case Mode::Exact:
        return QLatin1Char('"') + text_ + QLatin1Char('"');
    case Mode::Contains:
        return QStringLiteral("<containing \"%1\">").arg(text_);
    }
    return QString();
}

// There is no default label, so a compiler that checks switches over enums can point out a new
// Kind that has no name here.
QString kindName(ScriptedUi::Kind kind) {
    switch (kind) {
    case ScriptedUi::Kind::Error:
        return QStringLiteral("error box");
    case ScriptedUi::Kind::Question:
        return QStringLiteral("question");
    case ScriptedUi::Kind::Choice:
        return QStringLiteral("choice");
    case ScriptedUi::Kind::Note:
        return QStringLiteral("note");
    case ScriptedUi::Kind::Pick:
        return QStringLiteral("pick dialog");
    case ScriptedUi::Kind::PickList:
        return QStringLiteral("multi-pick list");
    case ScriptedUi::Kind::Procura:
        return QStringLiteral("find dialog");
    case ScriptedUi::Kind::LoadBPL:
        return QStringLiteral("screen loader");
    }
    return QString();
}

QString ScriptedUi::Step::describe() const {
    QString d = kindName(kind) + QLatin1Char(' ');
    // A screen loader step is told apart by its code. Its text matcher accepts anything and would
    // say nothing in a failure message.
    if (kind == Kind::LoadBPL)
        return d + code;
    return d + text.describe();
}

ScriptedUi::ScriptedUi(bool install) {
    if (install) {
        // The previous UI has to be read before setUi replaces it. It may be null, and putting
        // null back on destruction returns the program to the console UI.
        previous_ = installedUi();
        setUi(this);
        installed_ = true;
    }
}

ScriptedUi::~ScriptedUi() {
    if (!verified_)
        verify();
    // If another UI has been installed over this one in the meantime, it is left in force instead
    // of being overwritten with previous_.
    if (installed_ && installedUi() == this)
        setUi(previous_);
}

ScriptedUi& ScriptedUi::push(Step step) {
    script_.push_back(std::move(step));
    // A step added after verify() makes the check due again, so the destructor still reports it if
    // it never happens.
    verified_ = false;
    return *this;
}

ScriptedUi& ScriptedUi::expectError(TextMatch text) {
    return push(makeStep(Kind::Error, std::move(text)));
}

ScriptedUi& ScriptedUi::expectError(TextMatch text, std::function<void()> whileShown) {
    Step st = makeStep(Kind::Error, std::move(text));
    // The callback runs inside doShowError after the text check, before the error call returns to
    // the tested code.
    st.whileShown = std::move(whileShown);
    return push(std::move(st));
}

ScriptedUi& ScriptedUi::expectQuestion(TextMatch text, int answer) {
    Step st = makeStep(Kind::Question, std::move(text));
    st.answer = answer;
    return push(std::move(st));
}

ScriptedUi& ScriptedUi::expectChoice(int answer, TextMatch text) {
    Step st = makeStep(Kind::Choice, std::move(text));
    st.answer = answer;
    return push(std::move(st));
}

ScriptedUi& ScriptedUi::expectNote(TextMatch text) {
    return push(makeStep(Kind::Note, std::move(text)));
}

// The row travels in answer, the field that questions and choices use for their button. Its range
// is checked only when the dialog opens, since the row count is not known here.
ScriptedUi& ScriptedUi::expectPick(int row, TextMatch title) {
    Step st = makeStep(Kind::Pick, std::move(title));
    st.answer = row;
    st.pick = PickMode::Row;
    return push(std::move(st));
}

ScriptedUi& ScriptedUi::expectPick(RowPredicate predicate, TextMatch title) {
    Step st = makeStep(Kind::Pick, std::move(title));
    st.pick = PickMode::Predicate;
    st.predicate = std::move(predicate);
    return push(std::move(st));
}

ScriptedUi& ScriptedUi::expectPickCancel(TextMatch title) {
    Step st = makeStep(Kind::Pick, std::move(title));
    st.pick = PickMode::Cancel;
    return push(std::move(st));
}

ScriptedUi& ScriptedUi::expectPickCurrent(TextMatch title) {
    Step st = makeStep(Kind::Pick, std::move(title));
    st.pick = PickMode::Current;
    return push(std::move(st));
}

// Here the step's text is matched against the empty-list text, not the title as in the other pick
// steps. doPesquisar therefore handles this mode before it compares titles.
ScriptedUi& ScriptedUi::expectPickEmpty(TextMatch emptyText) {
    Step st = makeStep(Kind::Pick, std::move(emptyText));
    st.pick = PickMode::Empty;
    return push(std::move(st));
}

ScriptedUi& ScriptedUi::expectPickList(const QString& result, TextMatch title) {
    Step st = makeStep(Kind::PickList, std::move(title));
    st.result = result;
    return push(std::move(st));
}

ScriptedUi& ScriptedUi::expectProcura(std::function<void(eventos::dataset::DataSet&)> act) {
    Step st = makeStep(Kind::Procura, TextMatch::any());
    st.act = std::move(act);
    return push(std::move(st));
}

ScriptedUi& ScriptedUi::expectLoadBPL(const QString& code,
                                      std::function<void(const QVariantList&)> screen) {
    Step st = makeStep(Kind::LoadBPL, TextMatch::any());
    st.code = code;
    st.screen = std::move(screen);
    return push(std::move(st));
}

void ScriptedUi::verify() {
    verified_ = true;
    for (const Step& step : script_)
        ADD_FAILURE() << "Scripted " << s(step.describe()) << " never happened";
    // Clearing the script keeps a second verify() from reporting the same steps again.
    script_.clear();
    if (depth_.load() != 0)
        ADD_FAILURE() << "Busy indicator still on (depth " << depth_.load() << ")";
}

QStringList ScriptedUi::texts(Kind kind) const {
    QStringList out;
    for (const Shown& shown : shown_)
        if (shown.kind == kind)
            out.append(shown.text);
    return out;
}

// Takes a step off the script only when its kind fits. On a wrong kind the step stays in front, so
// the dialog it was meant for can still use it, and if that never comes verify() reports it. Texts
// are compared by the callers, after the step is consumed.
bool ScriptedUi::take(Kind kind, const QString& what, Step* out) {
    if (script_.empty()) {
        // Leniency counts only once the script is empty. With a question still pending, an
        // unscripted error box fails the test even in lenient mode.
        const bool tolerated = lenient_ && (kind == Kind::Error || kind == Kind::Note);
        if (!tolerated)
            ADD_FAILURE() << "Unexpected " << s(kindName(kind)) << ": " << s(what)
                          << " (nothing scripted)";
        return false;
    }
    if (script_.front().kind != kind) {
        ADD_FAILURE() << "Unexpected " << s(kindName(kind)) << ": " << s(what)
                      << " (scripted next: " << s(script_.front().describe()) << ")";
        return false;
    }
    *out = std::move(script_.front());
    script_.pop_front();
    return true;
}

void ScriptedUi::record(Shown shown) {
    // The wrapper in UiServices has set the indicator aside before a do method runs, so busy comes
    // out true only if the depth has risen since then.
    shown.busy = busyShown();
    shown_.append(std::move(shown));
}

void ScriptedUi::doShowError(const QString& text) {
    // Recorded before the step runs, so a whileShown callback already finds this error among the
    // shown ones.
    record(shownOf(Kind::Error, text, DialogType::Error));
    Step step;
    if (!take(Kind::Error, text, &step))
        return;
    if (!step.text.matches(text))
        ADD_FAILURE() << "Error box shows \"" << s(text) << "\", scripted "
                      << s(step.text.describe());
    if (step.whileShown)
        step.whileShown();
}

int ScriptedUi::doQuestion(const QString& text, DialogType type, QList<Button> buttons) {
    Step step;
    int answer = mrNo; // an unscripted question is refused
    if (take(Kind::Question, text, &step)) {
        if (!step.text.matches(text))
            ADD_FAILURE() << "Question shows \"" << s(text) << "\", scripted "
                          << s(step.text.describe());
        answer = step.answer;
    }
    // Recorded after the step is taken, unlike an error box, because the entry has to carry the
    // answer. A text mismatch fails the test but the scripted answer is still given.
    Shown shown = shownOf(Kind::Question, text, type);
    shown.buttons = buttons;
    shown.result = answer;
    record(std::move(shown));
    return answer;
}

int ScriptedUi::doChoice(const QString& text, DialogType type, const QStringList& captions) {
    Step step;
    int answer = mrNone; // as if the box were closed
    if (take(Kind::Choice, text, &step)) {
        if (!step.text.matches(text))
            ADD_FAILURE() << "Choice shows \"" << s(text) << "\", scripted "
                          << s(step.text.describe());
        answer = step.answer;
        // Caption buttons are numbered from mrFirstCaption, so with three captions the valid
        // answers run from mrFirstCaption to mrFirstCaption + 2. mrNone stands for closing the box
        // and is accepted for any number of captions.
        if (answer != mrNone &&
            (answer < mrFirstCaption || answer >= mrFirstCaption + captions.size()))
            ADD_FAILURE() << "Scripted choice " << answer << " but the box has " << captions.size()
                          << " buttons";
    }
    Shown shown = shownOf(Kind::Choice, text, type);
    shown.captions = captions;
    shown.result = answer;
    record(std::move(shown));
    return answer;
}

void ScriptedUi::doNote(const QString& text) {
    record(shownOf(Kind::Note, text, DialogType::Information));
    Step step;
    if (take(Kind::Note, text, &step) && !step.text.matches(text))
        ADD_FAILURE() << "Note shows \"" << s(text) << "\", scripted " << s(step.text.describe());
}

bool ScriptedUi::doPesquisar(eventos::dataset::DataSource* source, const QString& title, bool,
                             bool) {
    // The title may carry two texts: "Clientes|Nenhum cliente" gives the heading "Clientes" and
    // the empty-list text "Nenhum cliente". Without a bar the whole title is the heading and the
    // empty-list text is blank. Only the first bar splits.
    const int bar = title.indexOf(QLatin1Char('|'));
    const QString heading = bar >= 0 ? title.left(bar) : title;
    const QString emptyText = bar >= 0 ? title.mid(bar + 1) : QString();
    eventos::dataset::DataSet* set = source ? source->dataSet() : nullptr;
    Shown shown = shownOf(Kind::Pick, heading);
    shown.emptyText = emptyText;
    record(std::move(shown));
    // Returns before take, so a pick step scripted for this dialog stays in the script.
    if (!set) {
        ADD_FAILURE() << "Pick dialog \"" << s(heading) << "\" over a source without a set";
        return false;
    }
    openIfLookup(set);
    // Worked out after openIfLookup, since a lookup query has its rows only once opened. A set
    // that is still closed counts as empty.
    const bool empty = !set->active() || set->recordCount() == 0;

    Step step;
    if (!take(Kind::Pick, heading, &step))
        return false;
    if (step.pick == PickMode::Empty) {
        if (!empty)
            ADD_FAILURE() << "Pick dialog \"" << s(heading) << "\" scripted empty, but it has "
                          << set->recordCount() << " rows";
        else if (!step.text.matches(emptyText))
            ADD_FAILURE() << "Empty pick dialog shows \"" << s(emptyText) << "\", scripted "
                          << s(step.text.describe());
        return false;
    }
    if (!step.text.matches(heading))
        ADD_FAILURE() << "Pick dialog titled \"" << s(heading) << "\", scripted "
                      << s(step.text.describe());
    // With no rows the answer is false whatever the script says. Only a scripted cancel passes
    // quietly here; a row, a predicate or the current row needs something to pick.
    if (empty) {
        if (step.pick != PickMode::Cancel)
            ADD_FAILURE() << "Pick dialog \"" << s(heading) << "\" has no rows to pick";
        return false;
    }
    switch (step.pick) {
    case PickMode::Cancel:
        return false;
    // The set is not moved: the row it stands on when the dialog opens is the one picked.
    case PickMode::Current:
        return true;
    case PickMode::Row:
        if (step.answer < 0 || step.answer >= set->recordCount()) {
            ADD_FAILURE() << "Scripted pick of row " << step.answer << " in \"" << s(heading)
                          << "\", which has " << set->recordCount() << " rows";
            return false;
        }
        // The pick is handed over as the set's position. The caller gets only true and reads the
        // chosen row from the set.
        set->moveTo(step.answer);
        return true;
    case PickMode::Predicate:
        // Each row is made current before the predicate sees the set, and the search stops on the
        // first accepted one. When none is accepted, the set is left on the last row tried.
        for (int row = 0; row < set->recordCount(); ++row) {
            set->moveTo(row);
            if (step.predicate(*set))
                return true;
        }
        ADD_FAILURE() << "No row of \"" << s(heading) << "\" matches the scripted pick";
        return false;
    // Already answered above; the label keeps the switch complete.
    case PickMode::Empty:
        break;
    }
    return false;
}

QString ScriptedUi::doPesquisaLista(eventos::dataset::DataSet* set, const QString& title,
                                    const QString& codeField, const QString& preselected) {
    openIfLookup(set);
    Shown shown = shownOf(Kind::PickList, title);
    shown.code = codeField;
    // The preselected codes are kept as the single entry of params, where a test can read them
    // back.
    shown.params = {preselected};
    Step step;
    QString result;
    if (take(Kind::PickList, title, &step)) {
        if (!step.text.matches(title))
            ADD_FAILURE() << "Multi-pick list titled \"" << s(title) << "\", scripted "
                          << s(step.text.describe());
        // The result stays an empty string, which means cancel, when no step could be taken.
        result = step.result;
    }
    record(std::move(shown));
    return result;
}

void ScriptedUi::doProcura(eventos::dataset::DataSet* set) {
    record(shownOf(Kind::Procura, set ? set->name() : QString()));
    Step step;
    // The step is consumed even when it has no action or there is no set. The action then simply
    // does not run.
    if (take(Kind::Procura, set ? set->name() : QString(), &step) && step.act && set)
        step.act(*set);
}

void ScriptedUi::busyOn(int kind) {
    kinds_.append(kind);
    ++busyOn_;
    ++depth_;
}

bool ScriptedUi::busyShown() const {
    // With dialogs up, the indicator shows only for work begun above the last one. One busyOn
    // gives depth 1, and a dialog then stores 1, so 1 > 1 is false; a screen loaded in that dialog
    // calls busyOn, and 2 > 1 is true.
    return depth_.load() > (setAsideAt_.isEmpty() ? 0 : setAsideAt_.last());
}

void ScriptedUi::busySetAside() {
    setAsideAt_.append(depth_.load());
}

void ScriptedUi::busyBack() {
    if (setAsideAt_.isEmpty()) {
        ADD_FAILURE() << "Busy indicator brought back without being set aside";
        return;
    }
    // Drops only the newest mark, so closing an inner dialog brings back the threshold of the one
    // around it.
    setAsideAt_.removeLast();
}

void ScriptedUi::busyOff() {
    // Counted before the check, so busyOffCount() includes an off that came without an on. The
    // depth itself is not taken below zero.
    ++busyOff_;
    if (depth_.load() <= 0) {
        ADD_FAILURE() << "Busy indicator turned off while not on";
        return;
    }
    --depth_;
}

void ScriptedUi::doLoadBPL(const QString& code, const QVariantList& params) {
    Shown shown = shownOf(Kind::LoadBPL, QString());
    shown.code = code;
    shown.params = params;
    record(std::move(shown));
    Step step;
    if (!take(Kind::LoadBPL, code, &step))
        return;
    // A wrong code uses up the step but does not run its screen, as that callback was written for
    // another screen's parameters.
    if (step.code != code) {
        ADD_FAILURE() << "Screen " << s(code) << " loaded, scripted " << s(step.code);
        return;
    }
    // The step is already off the script and the call recorded, so a callback that throws leaves
    // both lists consistent.
    if (step.screen)
        step.screen(params);
}

} // namespace eventos::client
