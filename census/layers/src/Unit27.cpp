/*
 * Asks for the name of a layer just inserted and records it with the layer's colour.
 * SpeedButton15Click opens the box after adding the path, and "OK" appends name and colour at the
 * same index, then closes the box. The box's layout and its check for an empty name are free
 * functions, so another naming form can share them.
 */
#include "layers/Unit27.h"

#include "common/FormSupport.h"
#include "common/MapViewState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/Unit28.h"

#include <vcl/dialogs.h>

namespace census {

TForm27* Form27 = nullptr;

// Sets the caller's three pointers to the new controls; the click handler of `ok` is left to the
// caller.
void BuildNamingBox(vcl::TForm* form, vcl::TLabel*& label, vcl::TEdit*& edit, vcl::TButton*& ok)
{
    form->SetBorderStyle(vcl::bsToolWindow);
    form->SetClientSize(260, 78);
    label =
        makeLabel(form, form, QStringLiteral("Label1"), QStringLiteral("Nomeie a camada inserida :"), 8, 8);
    edit = makeEdit(form, form, QStringLiteral("Edit1"), true);
    edit->SetBounds(8, 26, 244, 21);
    ok = new vcl::TButton(form);
    ok->Name = QStringLiteral("Button1");
    ok->SetParent(form);
    ok->SetBounds(177, 50, 75, 25);
    ok->SetCaption(QStringLiteral("OK"));
    // No close box: Enter answers the box, as its "OK" does.
    ok->Default = true;
    form->OnCreate = [form](vcl::TObject*) { CentreOnScreen(form); };
}

bool NameGiven(vcl::TEdit* edit)
{
    if (!edit->Text().isEmpty()) return true;
    vcl::ShowMessage(QStringLiteral("Nomeie a camada"));
    if (edit->CanFocus()) edit->SetFocus();
    return false;
}

TForm27::TForm27(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form27");
    BuildNamingBox(this, Label1, Edit1, Button1);
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TForm27::FormActivate(vcl::TObject*)
{
    // Each layer starts from an empty edit, so a name left from the previous layer cannot pass as
    // the new one's.
    Edit1->SetText(QString());
    if (Edit1->CanFocus()) Edit1->SetFocus();
}

void TForm27::Button1Click(vcl::TObject*)
{
    if (!NameGiven(Edit1)) return;
    // Name and colour are added together, since the legend pairs them by index; the count is taken
    // from the colours.
    Form28->ListBox3->Items()->Add(Edit1->Text());
    InsertedLayerColors.push_back(Form1->ColorDialog1->Color);
    InsertedLayerCount = int(InsertedLayerColors.size());
    // The indicator command stays off while there are inserted layers; TForm28 turns it on again
    // when the last one is removed.
    toolbarButton(ToolbarButton::Indicator)->SetEnabled(false);
    Form1->Calculaindicador1->SetEnabled(false);
    SetModalResult(vcl::mrOk);
    Close();
}

} // namespace census
