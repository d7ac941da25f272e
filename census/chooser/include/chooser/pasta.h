// Consulta por Temas (`TForm20`, form variable `Form20`): the themes of the
// data chooser on four tabbed pages, one radio group each; "Ok" runs the
// chosen theme's open operation of the data chooser. Created at start and
// closed by the end of start-up; no command shows it.
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <vector>

namespace census {

class TForm20 : public vcl::TForm {
public:
    explicit TForm20(vcl::TComponent* AOwner);

    vcl::TTabbedNotebook* TabbedNotebook1;
    vcl::TRadioGroup* RadioGroup1;
    vcl::TRadioGroup* RadioGroup2;
    vcl::TRadioGroup* RadioGroup3;
    vcl::TRadioGroup* RadioGroup4;
    vcl::TButton* Button1; // "Ok"
    vcl::TButton* Button2; // "Cancelar"
    vcl::TButton* Button3; // "Ajuda"
    // The radio groups by page.
    std::vector<vcl::TRadioGroup*> RadioGroups;

    void FormActivate(vcl::TObject* Sender);
    void TabbedNotebook1Click(vcl::TObject* Sender);
    void Button1Click(vcl::TObject* Sender);
    void Button2Click(vcl::TObject* Sender);
    void Button3Click(vcl::TObject* Sender);
};

extern TForm20* Form20;

// The theme query closed.
void CloseThemeQuery();

} // namespace census
