#include "shell/tabela.h"

namespace census {

TForm4* Form4 = nullptr;

TForm4::TForm4(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form4");
    F1Book1 = new f1book::TF1Book(this);
    F1Book1->Name = QStringLiteral("F1Book1");
    F1Book1->SetParent(this);
}

} // namespace census
