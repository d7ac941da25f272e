/*
 * Configures the shared TItemSheetForm as the table of geographic items, passing its kind, caption
 * and button names.
 */
#include "shell/tabela.h"

namespace census {

TForm4* Form4 = nullptr;

TForm4::TForm4(vcl::TComponent* AOwner)
    : TItemSheetForm(
          AOwner, ItemSheetKind::Items, QStringLiteral("Form4"),
          QStringLiteral("Tabela de Ítens Geográficos"),
          {.back = "SpeedButton4", .sort = "SpeedButton5", .chart = "SpeedButton3", .zoom = "SpeedButton6"})
{
    // These fields are second pointers to the base form's buttons, numbered to match the names
    // passed above.
    SpeedButton1 = PrintButton;
    SpeedButton2 = SaveButton;
    SpeedButton3 = ChartButton;
    SpeedButton4 = BackButton;
    SpeedButton5 = SortButton;
    SpeedButton6 = ZoomButton;
}

} // namespace census
