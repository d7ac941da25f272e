#include "maptools/Identify.h"

namespace census {

TForm2* Form2 = nullptr;

TForm2::TForm2(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form2");
    SetBorderStyle(vcl::bsDialog);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetCaption(QStringLiteral("Identify"));
    SetClientSize(181, 285);
    ListBox1 = new vcl::TListBox(this);
    ListBox1->Name = QStringLiteral("ListBox1");
    ListBox1->SetParent(this);
    ListBox1->SetAlign(vcl::alClient);
}

} // namespace census
