/*
 * Sets up the `rea` window with two list boxes and an invisible label, then places it when its
 * creation event fires.
 */
#include "thematic/procura.h"

#include "shell/StarterMap.h"
#include "shell/FormSupport.h"

namespace census {

Trea* rea = nullptr;

Trea::Trea(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("rea");
    SetWidth(280);  // design width
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));
    ListBox2 = hiddenList(this, QStringLiteral("ListBox2"));
    Label4 = new vcl::TLabel(this);
    Label4->Name = QStringLiteral("Label4");
    Label4->SetParent(this);
    Label4->SetVisible(false);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
}

void Trea::FormCreate(vcl::TObject*)
{
    // Form1's height is used twice: with a screen of 1080 and a Form1 of 120, this window starts
    // at 120 and is 960 high.
    SetHeight(vcl::Screen->Height() - Form1->Height());
    SetTop(Form1->Height());
    SetLeft(Form1->Left());
}

void Trea::SpeedButton2Click(vcl::TObject*)
{
}

}  // namespace census
