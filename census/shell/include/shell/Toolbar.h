// The toolbar window's buttons and menu items as the other windows reach
// them. A command that is not on the toolbar's strip yet is made here,
// hidden, on first use, so switching it is always possible and is seen by
// the toolbar once the command is placed.
#pragma once
#include <vcl/buttons.h>
#include <vcl/menus.h>

#include <QString>

namespace vcl {
class TForm;
} // namespace vcl

namespace census {

// The toolbar's buttons, by the number in their name (`SpeedButton<n>`).
// The strip's buttons are made from the button table in ToolbarTable.cpp,
// which holds their hints, pictures and start states.
enum class ToolbarButton {
    SelectFile = 1, // "Seleciona Arquivo"
    LayeredMap = 2, // "Legenda do Cartograma"
    NewColour = 3,  // "Altera Cor do Cartograma ": the colour schemes
    SelectItem = 4, // "Seleciona Unidade Geográfico": find an item by name
    Indicator = 5,
    ManySelections = 6, // "Seleciona Várias Unidades Geográficos"
    PaintSelection = 7, // hidden: paints the selected units
    BrazilMap = 8,      // hidden: "Desenha Mapa do Brasil"
    PrintMap = 9,
    SaveMap = 10,
    LabelsOn = 11, // "Coloca Toponimias"
    ItemsSheet = 12,
    SelectVariable = 13,
    GroupSelection = 14, // hidden: the level-group selection
    InsertLayer = 15,
    MunicipalTable = 16, // the sheet of the variable's units
    Distance = 17,
    CompareMaps = 18,
    ClassMenus = 20, // the class-count menus
    HelpMenu = 21,
    BackToStart = 22, // hidden: "Retorna à Tela Inicial"
    LabelsOff = 23,   // "Retira Toponimias"
    Statistics = 24,
    RemoveLayer = 25,
    ChooseLayer = 26, // the layer to identify
    LayerLegend = 27,
    OriginalCursor = 28,
    ContextHelp = 29,
    SectorMap = 31,
    Minimise = 32, // hidden: run by the toolbar window's deactivation
    SectorDescription = 33,
    MunicipalProfile = 34,
    Internet = 35,
    CopyBase = 37,
    MapSelection = 38, // hidden: the selection tool on the map
    Tutorial = 40,
    ImportIndicator = 42,
    MoveSynopsis2010 = 44, // hidden: the census-2010 synopsis move
    GlobeViewer = 45,
    ImportTable = 48,
    WebProfilePage = 52, // the map click opens the item's profile page
};

// The toolbar window the accessors below reach. The window makes itself
// known when it is made; the buttons found on an earlier window are
// forgotten then.
void SetToolbarWindow(vcl::TForm* window);

// A button of the toolbar window: the one accessor for them.
vcl::TSpeedButton* toolbarButton(ToolbarButton button);
// A button of the toolbar window by its name ("IdentifyBtn", "RenderBtn").
vcl::TSpeedButton* ToolbarNamedButton(const QString& name);
// A menu item of the toolbar window by its name ("Faixas1").
vcl::TMenuItem* ToolbarItem(const QString& name);

} // namespace census
