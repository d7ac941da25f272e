/*
 * Configures the shared TItemSheetForm as the information table of the selected item, and resets
 * the map's mouse pointer in its beforeClose step.
 */
#include "shell/valor.h"

#include "shell/Unit7.h"

namespace census {

TForm8* Form8 = nullptr;

TForm8::TForm8(vcl::TComponent* AOwner)
    : TItemSheetForm(AOwner, ItemSheetKind::ItemInfo, QStringLiteral("Form8"),
                     QStringLiteral("Tabela de Informações para o ítem selecionado"),
                     {.chart = "SpeedButton3", .zoom = "SpeedButton6", .saveHint = "Grava PLanilha"})
{
    // Second pointers to the base form's buttons; 3 and 6 match the names passed above.
    SpeedButton1 = PrintButton;
    SpeedButton2 = SaveButton;
    SpeedButton3 = ChartButton;
    SpeedButton6 = ZoomButton;
    cancelFolder = SheetFolder::DataDir;
}

void TForm8::beforeClose()
{
    // Form7 can still be null here, so it is tested before its map is reached.
    if (Form7) Form7->MapLT1->SetMousePointer(vcl::crDefault);
}

} // namespace census
