/*
 * Builds a borderless strip, 529 by 16, filled by one panel; Unit9 moves it to the map window's
 * corner for the world map.
 */
#include "shell/Unit61.h"

#include "common/FormSupport.h"

namespace census {

TForm61* Form61 = nullptr;

TForm61::TForm61(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form61");
    SetBorderStyle(vcl::bsNone);
    SetClientSize(529, 16);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, 529, 16);
    Panel1->SetAlign(vcl::alClient);
    Panel1->SetColor(0xECFFFF);
}

} // namespace census
