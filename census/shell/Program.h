// The program's main routine: every window created in its fixed order, then
// the event loop.
#pragma once

namespace census {

// Creates the windows in order (each creation runs the window's creation
// handler). Stops early, returning false, when the display check refuses the
// screen.
bool CreateAllForms();
// Initializes the application, creates the windows and runs the event loop.
int RunProgram();

} // namespace census
