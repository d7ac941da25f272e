#include "shell/Unit16.h"

namespace census {

TForm16* Form16 = nullptr;

TForm16::TForm16(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form16");
    Image1 = new vcl::TImage(this);
    Image1->Name = QStringLiteral("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(0, 0, 378, 378);
}

} // namespace census
