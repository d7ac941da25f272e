// The program as a whole: every window created in its fixed order, the
// command table filled, the shared state reset, and the event loop.
#pragma once

namespace census {

// Fills every slot of the command table (common/Commands.h) with the
// windows of the feature layers. Filling it again changes nothing.
void InstallCommands();
// Restores the start values of every unit's globals (tests run each case
// from them).
void ResetSharedState();
// Fills the command table, then creates the windows in order (each creation
// runs the window's creation handler). Stops early, returning false, when
// the display check refuses the screen.
bool CreateAllForms();
// The program speaks Brazilian Portuguese: Qt's own dialogs (open, save,
// print, message boxes) take Qt's Brazilian Portuguese translations, and the
// platform layers' texts follow. False when Qt's translations are not
// installed (its dialogs then stay in English).
bool InstallProgramLanguage();
// Large blocks the program frees (a painted map's arrays and texts, up to
// kReusedBlockBytes each) stay with the process for the next paint to take
// again, instead of going back to the system, whose fresh pages it would
// have to zero first.
inline constexpr int kReusedBlockBytes = 32 << 20;
void KeepFreedBlocksForReuse();
// The program's choices for its whole process, made by its main before
// anything else (the libraries only offer them): freed blocks kept for
// reuse, and the table files that the queries and the map read mapped,
// guarded against another program cutting them short
// (shpio::GuardMappedFiles).
void SetUpProcess();
// Sets the program's language, takes the hold of the data folder (the
// current folder), removes the area files that runs which died left,
// initializes the application, creates the windows and runs the event
// loop. When the program was ended from outside, the exit's clean-up of its
// files and processes follows, without windows; the hold goes last. When a
// live run holds the data folder, or the hold cannot be written (a full
// disk, a folder in its place), says so and returns kRefusedStartExitCode
// at once.
inline constexpr int kRefusedStartExitCode = 2;
int RunProgram();
// The system ends the program (log-out, shutdown, Ctrl+C): every event loop
// is left, Qt's own dialogs too, and none waits for the user again; the
// handlers on the stack return, and RunProgram cleans up.
void EndProgramFromOutside();

} // namespace census
