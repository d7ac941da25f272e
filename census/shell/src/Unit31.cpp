/*
 * Builds the category kind of item sheet through TItemSheetForm, with the sort button marked
 * hidden, and sets its SpeedButton fields as aliases of the base buttons.
 */
#include "shell/Unit31.h"

namespace census {

TForm31* Form31 = nullptr;

TForm31::TForm31(vcl::TComponent* AOwner)
    : TItemSheetForm(AOwner, ItemSheetKind::Category, QStringLiteral("Form31"), QStringLiteral("Tabela"),
                     {.sort = "SpeedButton5", .zoom = "SpeedButton6", .sortHidden = true})
{
    SpeedButton1 = PrintButton;
    SpeedButton2 = SaveButton;
    SpeedButton5 = SortButton;
    SpeedButton6 = ZoomButton;
    successFolder = SheetFolder::HomeDir;
}

} // namespace census
