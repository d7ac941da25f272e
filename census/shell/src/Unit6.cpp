/*
 * Holds a second map window whose map control fills the form, and sets the pointer on both map
 * windows at once.
 */
#include "shell/Unit6.h"

#include "shell/Unit7.h"

namespace census {

TForm6* Form6 = nullptr;

TForm6::TForm6(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form6");
    SetCaption(QStringLiteral("Cartograma por camadas"));
    MapLT1 = new maplt::TMapLT(this);
    MapLT1->Name = QStringLiteral("MapLT1");
    MapLT1->SetParent(this);
    MapLT1->SetAlign(vcl::alClient);
}

void SetMapCursors(int cursor)
{
    // Either window may not exist yet, so each is checked by itself.
    if (Form6) Form6->MapLT1->SetMousePointer(cursor);
    if (Form7) Form7->MapLT1->SetMousePointer(cursor);
}

} // namespace census
