// The variable legend canvas (`TForm37`, form variable `Form37`): the hidden
// window on which the separate class legend is drawn. `Image1` fills it.
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm37 : public vcl::TForm {
public:
    explicit TForm37(vcl::TComponent* AOwner);
    vcl::TImage* Image1;
    vcl::TLabel* Label13; // "Variável  :     "
};

extern TForm37* Form37;

} // namespace census
