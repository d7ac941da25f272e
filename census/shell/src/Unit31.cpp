#include "shell/Unit31.h"

namespace census {

TForm31* Form31 = nullptr;

TForm31::TForm31(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form31");
    F1Book1 = new f1book::TF1Book(this);
    F1Book1->Name = QStringLiteral("F1Book1");
    F1Book1->SetParent(this);
}

} // namespace census
