// About box (`TForm44`, form variable `Form44`, "Sobre VIRDANTEX ").
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm44 : public vcl::TForm {
public:
    explicit TForm44(vcl::TComponent* AOwner);
    vcl::TImage* Image1;
    vcl::TLabel* Label1; // "VIRDANTEX"
    vcl::TLabel* Label2; // the long title
    vcl::TLabel* Label3; // the institute's mark
    vcl::TLabel* Label4; // "Versão 4.0"
    vcl::TLabel* Label5; // "A" (hidden)
    vcl::TButton* Button1;

    // "OK": closes the window.
    void Button1Click(vcl::TObject* Sender);
};

extern TForm44* Form44;

} // namespace census
