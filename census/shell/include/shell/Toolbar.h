// The toolbar window's buttons and menu items as the other windows reach
// them. A command that is not on the toolbar's strip yet is made here,
// hidden, on first use, so switching it is always possible and is seen by
// the toolbar once the command is placed.
#pragma once
#include <vcl/buttons.h>
#include <vcl/menus.h>

#include <QString>

namespace census {

// The toolbar's buttons, by the number in their name (`SpeedButton<n>`).
// The strip's buttons are made from the button table in StarterMap.cpp,
// which holds their hints.
enum class ToolbarButton {
    LayeredMap = 2, // not on the strip yet; switched with the painted map
    NewColour = 3,  // not on the strip yet; opens the colour schemes
    Indicator = 5,
    PrintMap = 9,
    SaveMap = 10,
    ItemsSheet = 12,
    SelectVariable = 13,
    MunicipalTable = 16, // not on the strip yet; switched with the painted map
    Distance = 17,
    ClassMenus = 20, // the class-count menus
    Statistics = 24,
    LayerLegend = 27,
    OriginalCursor = 28,
    ContextHelp = 29,
    SectorMap = 31,
    SectorDescription = 33,
    MunicipalProfile = 34,
    Internet = 35,
    CopyBase = 37,
    Tutorial = 40,
    ImportIndicator = 42,
    MoveSynopsis2010 = 44, // hidden: the census-2010 synopsis move
    GlobeViewer = 45,
};

// A button of the toolbar window: the one accessor for them.
vcl::TSpeedButton* toolbarButton(ToolbarButton button);
// A button of the toolbar window by its name ("IdentifyBtn", "RenderBtn").
vcl::TSpeedButton* ToolbarNamedButton(const QString& name);
// A menu item of the toolbar window by its name ("Faixas1").
vcl::TMenuItem* ToolbarItem(const QString& name);

} // namespace census
