// Name of an inserted layer (`TForm27`, form variable `Form27`): a modal
// box that asks the name the layer legend shows.
#pragma once
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm27 : public vcl::TForm {
public:
    explicit TForm27(vcl::TComponent* AOwner);
    vcl::TLabel* Label1;
    vcl::TEdit* Edit1;
    vcl::TButton* Button1; // "OK"

    void FormActivate(vcl::TObject* Sender);
    void Button1Click(vcl::TObject* Sender);
};

extern TForm27* Form27;

// The naming box's common shape (TForm27 and TForm48): label, edit and
// "OK", centred on the screen.
void BuildNamingBox(vcl::TForm* form, vcl::TLabel*& label, vcl::TEdit*& edit, vcl::TButton*& ok);
// The naming box's "OK": an empty name is refused with "Nomeie a camada"
// and the edit keeps the focus (false); otherwise true.
bool NameGiven(vcl::TEdit* edit);

} // namespace census
