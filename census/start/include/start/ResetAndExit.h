// "Seleciona Arquivo", "Desenha Mapa do Brasil" and the exit of the toolbar
// window: the reset that throws the current consultation away and starts
// over with the municipal base, the reset to the Brazil map, and the exit
// that runs the first. census/app binds them to their controls
// and to the toolbar window's close.
#pragma once
#include <vcl/forms.h>

namespace census {

class TForm1;

// "Seleciona Arquivo": the consultation thrown away, the municipal base on
// the map, the data chooser shown.
void SpeedButton1Click(TForm1& form, vcl::TObject* Sender);
// "Desenha Mapa do Brasil": the painted map, the inserted layers and the
// selection thrown away, the municipal base on the map in the start folder,
// the data chooser and the variable list shown.
void SpeedButton8Click(TForm1& form, vcl::TObject* Sender);
// The exit clean-up: the reset, the working copies, the data folders.
void SpeedButton43Click(TForm1& form, vcl::TObject* Sender);
// "Saída": the clean-up, the globe viewers this program started closed,
// the program ended.
void Sadai1Click(TForm1& form, vcl::TObject* Sender);
// The exit's steps after "Saída" sets its flag (also the start menu's exit).
void ExitProgram(TForm1& form, vcl::TObject* Sender);
// The exit's clean-up of the program's own files and processes, without
// the reset of the windows and without asking anything (the program ended
// from outside): the data folders put back, every working copy this run
// made deleted, the globe viewers it started closed with their area files.
void ExitCleanUpWithoutWindows();
// Closing the toolbar window: the exit, but not when returning to the start
// menu.
void ToolbarFormClose(TForm1& form, vcl::TObject* Sender, vcl::TCloseAction& Action);

} // namespace census
