/*
 * Small dialog that asks for a name and, once one is given, puts it in Form7's Label20 and closes
 * with mrOk.
 */
#include "selection/Unit48.h"

#include "layers/Unit27.h"
#include "shell/Unit7.h"

namespace census {

TForm48* Form48 = nullptr;

TForm48::TForm48(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form48");
    BuildNamingBox(this, Label1, Edit1, Button1);
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TForm48::FormActivate(vcl::TObject*)
{
    // Starts empty on each activation, so an earlier name is not offered again.
    Edit1->SetText(QString());
    if (Edit1->CanFocus()) Edit1->SetFocus();
}

void TForm48::Button1Click(vcl::TObject*)
{
    if (!NameGiven(Edit1)) return;
    Form7->Label20->SetCaption(Edit1->Text());
    SetModalResult(vcl::mrOk);
    Close();
}

} // namespace census
