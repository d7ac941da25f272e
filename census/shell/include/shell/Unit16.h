// Legend picture (`TForm16`, form variable `Form16`, caption "Form16"): the
// canvas the categorical painter draws its legend on, read by the picture
// exports and the map comparison. It places itself at the variable window's
// right edge, its foot two pixels above the screen column's.
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm16 : public vcl::TForm {
public:
    explicit TForm16(vcl::TComponent* AOwner);
    // The legend picture of the categorical map, drawn by its painter.
    vcl::TImage* Image1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2; // "Variável"
    vcl::TPanel* Panel1; // colour box

    // Left: the variable window's left + its width; top: the variable
    // window's height + the toolbar's height − own height − 2.
    void FormCreate(vcl::TObject* Sender);
};

extern TForm16* Form16;

} // namespace census
