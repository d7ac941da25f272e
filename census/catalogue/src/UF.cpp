/*
 * Configures the item-sheet form for the Subdistrict kind and gives its print and save buttons a
 * second name here.
 */
#include "catalogue/UF.h"

namespace census {

TForm24* Form24 = nullptr;

TForm24::TForm24(vcl::TComponent* AOwner)
    : TItemSheetForm(AOwner, ItemSheetKind::Subdistrict, QStringLiteral("Form24"),
                     QStringLiteral("Municípios"), {.saveHint = ""})
{
    SpeedButton1 = PrintButton;
    SpeedButton2 = SaveButton;
    successFolder = SheetFolder::StartDir;
    cancelFolder = SheetFolder::Unchanged;
}

} // namespace census
