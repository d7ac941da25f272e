#include "catalogue/Unit12.h"

namespace census {

Tform12* form12 = nullptr;

Tform12::Tform12(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("form12");
    StringGrid7 = new vcl::TStringGrid(this);
    StringGrid7->Name = QStringLiteral("StringGrid7");
    StringGrid7->SetParent(this);
    StringGrid7->SetVisible(false);
}

} // namespace census
