#include "shell/valor.h"

namespace census {

TForm8* Form8 = nullptr;

TForm8::TForm8(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form8");
    F1Book1 = new f1book::TF1Book(this);
    F1Book1->Name = QStringLiteral("F1Book1");
    F1Book1->SetParent(this);
    F1Book1->SetAlign(vcl::alClient);
}

} // namespace census
