// The toolbar's inserted-layer commands: insertion with its symbols and
// name, removal, the layer to identify and the layer legend. census/app
// binds them to their buttons and menu items of the toolbar window.
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

// "Inserir Camadas": a shape file chosen and its colour, the layer drawn
// over the map with its look, listed in both layer lists and named.
void SpeedButton15Click(TForm1& form, vcl::TObject* Sender);
// "Remover Camadas": the inserted-layer window, refused while no layer was
// inserted.
void SpeedButton25Click(TForm1& form, vcl::TObject* Sender);
// "Escolha da Camada à ser ativada": the window of the layer to identify.
void SpeedButton26Click(TForm1& form, vcl::TObject* Sender);
// "Legenda das Camadas": the layer legend with each layer's swatch and name.
void SpeedButton27Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
