// The toolbar's "Seleciona Variável" (bound by census/app to its control of
// the toolbar window): the level entry of the variable query window.
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

// "Seleciona Variável": a new choice of variable for the level of the
// current data, in the variable query window.
void SpeedButton13Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
