// The toolbar's selection commands: selection by name and on the map, the
// group entries, reading a selection file back (with or without marking its
// items), clearing the selection, the code-key entry and the selection
// table shown. census/app binds them to their buttons and menu items of the
// toolbar window; the pop-up of the multiple selections, made here, binds
// its own items.
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

// Makes the pop-up of the multiple selections (`PopupMenu4`) on the toolbar
// window and binds its items to the selection commands. Made once.
void BuildSelectionMenu(TForm1& form);

// "Seleção pelo nome": the selection sheet shown, its name list loaded
// again when the table changed.
void Seleopelonome1Click(TForm1& form, vcl::TObject* Sender);
// "Seleção no mapa": the selection tool down, the selected-items window and
// the selection cursor on both maps.
void Seleopelomapa2Click(TForm1& form, vcl::TObject* Sender);
// The selection tool's button: the selected-items window and the cursor.
void SpeedButton38Click(TForm1& form, vcl::TObject* Sender);
// "Gerando planilha": a selection file's codes read back into the lists and
// the selection table made (only with a painted map).
void SpeedButton36Click(TForm1& form, vcl::TObject* Sender);
// "Gerando planilha e inserindo sua camada": asked, the file chosen, the
// selection in force cleared, the file's codes read back and painted.
void SpeedButton39Click(TForm1& form, vcl::TObject* Sender);
// "Limpa seleção": the lists, counts and marks emptied, the map drawn
// again without the selection.
void Limpaseleo1Click(TForm1& form, vcl::TObject* Sender);
// "Distrito": the code-key window for district codes.
void Distrito1Click(TForm1& form, vcl::TObject* Sender);
// The selection table (of the chosen categories on a category map).
void SpeedButton12Click(TForm1& form, vcl::TObject* Sender);
void Mostratabeladosmunicpiosselecionados1Click(TForm1& form, vcl::TObject* Sender);
// The group entries, one per level of the group window; a refused level
// changes nothing.
void TodosMesorregiesdedeterminadasUnidadesdaFederao2Click(TForm1& form, vcl::TObject* Sender);
void TodosMicrorregiesdedeterminadasUnidadesdaFederao1Click(TForm1& form, vcl::TObject* Sender);
void TodosMunicpiosdedeterminadasUnidadesdaFederao1Click(TForm1& form, vcl::TObject* Sender);
void TodosMicrorregiesdedeterminadasMesorrgies1Click(TForm1& form, vcl::TObject* Sender);
void TodosMunicpiosdedeterminadasMesorrgies1Click(TForm1& form, vcl::TObject* Sender);
void TodosMunicpiosdedeterminadasMesorrgies2Click(TForm1& form, vcl::TObject* Sender);
void TodosMunicpiosdaRMcomentornosagregadoseRIDE1Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
