#pragma once
// Exit checks of controls. Qt cannot veto a focus change, so a check that
// fails (MensErro, or any exception) puts the focus back on the control it
// belongs to. While one check runs (its message box takes the focus) no other
// exit check starts, or the focus would bounce between controls.
#include <QWidget>

#include <functional>

namespace eventos::widgets {

// Runs check under client::guard. On failure the focus goes back to control.
// Returns true when the check passed, or when it was skipped: another exit
// check is running, or the control is no longer visible (its window closes).
bool runExitCheck(QWidget* control, const std::function<void()>& check);

// True while an exit check is running (its message box may be on show).
bool exitCheckRunning();

// Whether a focus change should run exit checks: not when the window itself
// loses activation or a popup opens (the user did not leave the control).
bool isLeavingControl(Qt::FocusReason reason);

} // namespace eventos::widgets
