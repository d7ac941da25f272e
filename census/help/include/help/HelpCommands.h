// The toolbar's help commands: "Tutorial do sistema" shows the video
// tutorials (`demo1`) and "Sobre" the about box (`Form44`). census/app binds
// them to their controls of the toolbar window.
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

// "Tutorial do sistema": the application folder current, the tutorials
// window shown modally.
void SpeedButton40Click(TForm1& form, vcl::TObject* Sender);
// "Sobre": the about box.
void Sobre1Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
