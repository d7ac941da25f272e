// The colour schemes of the thematic map at work: a scheme (common/ColourRamps.h)
// stored and the current variable repainted in it, and the colour menus.
#pragma once
#include "common/ColourRamps.h"

#include <vcl/classes.h>

namespace census {

// Stores the scheme and repaints the current variable in it: checks the
// user's ranges first, then resets the inserted layers, removes every layer
// and runs the numeric or the categorical painter.
void PaintInScheme(const ColourScheme& scheme, vcl::TObject* Sender);
// Repaints in the scheme now in force (the select-variable command's road);
// false when the remembered ramp is none of the four.
bool PaintInCurrentScheme(vcl::TObject* Sender);

// The colour menus of the toolbar window: the pop-up of "Altera Cor do
// Cartograma " (PopupMenu1) and the group "Altera cor do cartograma " of the
// main menu, six groups of "com contorno" / "sem contorno" each, bound to
// the twelve schemes. Made once.
void BuildColourMenus();

class TForm1;

// The twelve schemes, with ("com contorno") and without ("sem contorno")
// outline: the ramps blue (1), yellow (2), green (3) and red (4), the
// diverging schemes 1 (9) and 2 (11). Each repaints the current variable.
void comcontorno1Click(TForm1& form, vcl::TObject* Sender);
void semcontorno1Click(TForm1& form, vcl::TObject* Sender);
void comcontorno2Click(TForm1& form, vcl::TObject* Sender);
void semcontorno2Click(TForm1& form, vcl::TObject* Sender);
void comcontorno3Click(TForm1& form, vcl::TObject* Sender);
void semcontorno3Click(TForm1& form, vcl::TObject* Sender);
void comcontorno4Click(TForm1& form, vcl::TObject* Sender);
void semcontorno4Click(TForm1& form, vcl::TObject* Sender);
void comcontorno9Click(TForm1& form, vcl::TObject* Sender);
void semcontorno9Click(TForm1& form, vcl::TObject* Sender);
void comcontorno11Click(TForm1& form, vcl::TObject* Sender);
void semcontorno11Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
