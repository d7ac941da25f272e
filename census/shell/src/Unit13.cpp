#include "shell/Unit13.h"

namespace census {

TForm13* Form13 = nullptr;

TForm13::TForm13(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form13");
    F1Book1 = new f1book::TF1Book(this);
    F1Book1->Name = QStringLiteral("F1Book1");
    F1Book1->SetParent(this);
}

} // namespace census
