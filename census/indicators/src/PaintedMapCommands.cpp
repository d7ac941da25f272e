/*
 * Switches off the toolbar buttons and menu items that need a painted map, and drops the current
 * item selection along with its sheet, flag, count and panel.
 */
#include "indicators/PaintedMapCommands.h"

#include "common/SelectionState.h"
#include "selection/Unit12.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit7.h"

#include <QString>

namespace census {

namespace {

// Toolbar commands that need a painted map.
const char* const kPaintedMapButtons[] = {"IdentifyBtn",  "SpeedButton3",  "SpeedButton24",
                                          "SpeedButton2", "SpeedButton16", "SpeedButton20"};
const char* const kPaintedMapItems[] = {"Informaodotemselecionada1",
                                        "Cartogramaporcamadas1",
                                        "Selecionanovacor1",
                                        "Mostratabelademunicpios1",
                                        "Faixas1",
                                        "Estatsticas1"};

} // namespace

void DisablePaintedMapCommands()
{
    // Buttons are looked up by name; a name that the toolbar does not know gives null and is
    // skipped, so the rest of the list is still disabled.
    for (const char* name : kPaintedMapButtons)
        if (vcl::TSpeedButton* b = ToolbarNamedButton(QString::fromLatin1(name))) b->SetEnabled(false);
    for (const char* name : kPaintedMapItems)
        if (vcl::TMenuItem* i = ToolbarItem(QString::fromLatin1(name))) i->SetEnabled(false);
    ClearSelectionSheet();
    Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(false);
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(false);
    // The flag and the count are shared state and go to zero together, to agree with the selection
    // sheet cleared above.
    SelectionActive = 0;
    SelectedItemCount = 0;
    Form7->Panel12->SetVisible(false);
}

} // namespace census
