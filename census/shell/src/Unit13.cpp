/*
 * Builds the selection kind of item sheet. The sheet kind, title and button names go to the
 * TItemSheetForm constructor, and the SpeedButton fields are then set as aliases of its named
 * buttons.
 */
#include "shell/Unit13.h"

#include "common/FormSupport.h"

namespace census {

TForm13* Form13 = nullptr;

TForm13::TForm13(vcl::TComponent* AOwner)
    : TItemSheetForm(
          AOwner, ItemSheetKind::Selection, QStringLiteral("Form13"),
          QStringLiteral("Tabela de ítem geográfico"),
          {.back = "SpeedButton6", .sort = "SpeedButton5", .chart = "SpeedButton4", .zoom = "SpeedButton7"})
{
    SpeedButton1 = PrintButton;
    SpeedButton2 = SaveButton;
    SpeedButton4 = ChartButton;
    SpeedButton5 = SortButton;
    SpeedButton6 = BackButton;
    SpeedButton7 = ZoomButton;
    // No alias exists for this one, so it is created here, hidden but with its click already
    // wired.
    SpeedButton3 = makeSpeedButton(this, Panel2, QStringLiteral("SpeedButton3"), 0, 0, QString());
    SpeedButton3->SetVisible(false);
    SpeedButton3->OnClick = [this](vcl::TObject* s) { SpeedButton3Click(s); };
}

} // namespace census
