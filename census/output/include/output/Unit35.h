// The layer legend canvas (`TForm35`, form variable `Form35`): the hidden
// window on which the legend of the inserted layers is drawn for printing
// and for the JPEG export. `Image1` fills it; `Label3` holds the title.
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm35 : public vcl::TForm {
public:
    explicit TForm35(vcl::TComponent* AOwner);
    vcl::TImage* Image1;
    vcl::TLabel* Label3; // "Legenda das Camadas"
    vcl::TPanel* Panel1; // the template row's swatch
    vcl::TLabel* Label1; // the template row's name
};

extern TForm35* Form35;

} // namespace census
