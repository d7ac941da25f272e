// Selection name (`TForm48`, form variable `Form48`): the name of a painted
// selection, shown in the map window's selection legend.
#pragma once
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm48 : public vcl::TForm {
public:
    explicit TForm48(vcl::TComponent* AOwner);
    vcl::TLabel* Label1;
    vcl::TEdit* Edit1;
    vcl::TButton* Button1; // "OK"

    void FormActivate(vcl::TObject* Sender);
    void Button1Click(vcl::TObject* Sender);
};

extern TForm48* Form48;

} // namespace census
