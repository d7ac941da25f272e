// The class-count menus of the toolbar window: the pop-up of SpeedButton20
// ("Seleciona Faixas/Percentis/Categorias") and the main menu's "Ferramentas"
// group, bound to the class-count, statistics and hand-over commands. Made
// once.
#pragma once
#include <vcl/controls.h>

namespace census {

class TForm1;

// Makes the two menus and binds their class-count items to the commands
// below (census/app binds the buttons and the "Ferramentas" items).
void BuildClassMenus();

// SpeedButton20: the class-count pop-up under the button (after the
// context help and the level check).
void SpeedButton20Click(TForm1& form, vcl::TObject* Sender);
// Automatic ranges of two to five classes ("Faixas": N22 "2" .. N52 "5").
void N22Click(TForm1& form, vcl::TObject* Sender);
void N32Click(TForm1& form, vcl::TObject* Sender);
void N42Click(TForm1& form, vcl::TObject* Sender);
void N52Click(TForm1& form, vcl::TObject* Sender);
// Ranges typed in the ranges window ("Novas faixas": N11 "1", N23 "2" ..
// N53 "5").
void N11Click(TForm1& form, vcl::TObject* Sender);
void N23Click(TForm1& form, vcl::TObject* Sender);
void N33Click(TForm1& form, vcl::TObject* Sender);
void N43Click(TForm1& form, vcl::TObject* Sender);
void N53Click(TForm1& form, vcl::TObject* Sender);
// A single value ("Valor único").
void Faixa1Click(TForm1& form, vcl::TObject* Sender);
// SpeedButton24 "Mostra as Estatísticas": the statistics window, refused
// for a variable without statistics.
void SpeedButton24Click(TForm1& form, vcl::TObject* Sender);
// The menu's "Mostra as estatísticas": the statistics window.
void Estatsticas1Click(TForm1& form, vcl::TObject* Sender);
// The menu's "Compara cartogramas" and "Calcula indicador": the buttons'
// commands.
void Comparacartogramas1Click(TForm1& form, vcl::TObject* Sender);
void N5Click(TForm1& form, vcl::TObject* Sender);
// The pointer over the lower row: the hint line and the read-outs cleared.
void Panel4MouseMove(TForm1& form, vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);

} // namespace census
