#pragma once
// The host's main window and its MDI area. The host sets them at start; screen
// modules parent their screens in the MDI area and dialogs centre on the window.
#include <QMainWindow>
#include <QMdiArea>

namespace eventos::widgets {

void setMainWindow(QMainWindow* window);
QMainWindow* mainWindow(); // nullptr until the host sets it
// The MDI area: the main window's central widget when it is one, else the one
// given here (nullptr when neither).
void setMdiArea(QMdiArea* area);
QMdiArea* mdiArea();

// Shows a screen as a child window of the MDI area (or as a top-level window
// when there is none) and returns the sub-window (nullptr without an area).
QMdiSubWindow* showAsMdiChild(QWidget* screen);

} // namespace eventos::widgets
