#pragma once
// Exit checks of controls. Qt cannot veto a focus change, so a check that
// fails (MensErro, or any exception) puts the focus back on the control it
// belongs to. While one check runs (its message box takes the focus) no other
// exit check starts, or the focus would bounce between controls. The focus
// coming back to the control whose check runs or failed is no entry: the
// user never left it, and its enter handler must not run again (it would save
// the rejected value as the one the control was entered with).
#include <QWidget>

#include <functional>

namespace eventos::widgets {

// A control whose exit check a command can run while the control keeps the
// focus: Confirmar pressed from an edit judges what was typed there as leaving
// the edit would (a new price base re-prices the lines, a wrong code is
// refused) before anything is stored.
class ExitCheckable {
  public:
    virtual ~ExitCheckable() = default;
    // Runs the control's exit reaction as leaving it would; the control is
    // then entered anew (it keeps the focus). False when the check failed:
    // its message is out and the focus is in the control.
    virtual bool runExitInPlace() = 0;
};

// The exit check of the control with the focus (or of the nearest of its
// containers that has one), as above. True when there is none, or it passed.
bool runExitOfFocusedControl();

// Runs check under client::guard. On failure the focus goes back to control.
// Returns true when the check passed, or when it was skipped: another exit
// check is running, the control is no longer visible (its window closes), or
// the focus went to one of the control's own containers (see below).
bool runExitCheck(QWidget* control, const std::function<void()>& check);

// A click on a sub-window's title bar, on a toolbar button that takes no focus
// or on the grey area around the windows gives the focus to a container of
// the control (the sub-window, the MDI area), as does the MDI area when it
// activates a sub-window. Nobody left the control for another one: when the
// focus control just lost went to one of its ancestors, it is handed back
// (with no enter or exit reaction) and true is returned.
bool keepFocusFromContainer(QWidget* control);

// True while an exit check is running (its message box may be on show).
bool exitCheckRunning();

// Whether a focus change should run enter and exit checks: not when the window
// itself loses activation or a popup opens (the user did not leave the
// control), nor while keepFocusFromContainer hands the focus back.
bool isLeavingControl(Qt::FocusReason reason);

// Whether control receiving the focus for the given reason is entered, and
// its enter handler should run: isLeavingControl, and not the focus coming
// back to the control (or a part of it) whose exit check is running.
bool isEnteringControl(const QWidget* control, Qt::FocusReason reason);

} // namespace eventos::widgets
