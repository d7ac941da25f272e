#include "app/Program.h"

#include "chooser/Unit11.h"
#include "catalogue/pasta.h"
#include "common/Commands.h"
#include "indicators/Grafico.h"
#include "indicators/variavel.h"
#include "layers/Unit32.h"
#include "maptools/SectorAndProfileTools.h"
#include "output/Unit17.h"
#include "profile/Profile.h"
#include "selection/Unit12.h"
#include "selection/Unit36.h"
#include "selection/Unit47.h"
#include "start/inicio.h"
#include "thematic/ChosenVariable.h"
#include "thematic/Unit18.h"
#include "panels/Unit29.h"
#include "thematic/Unit30.h"
#include "variables/VariableWindow.h"

namespace census {

void InstallCommands()
{
    CommandTable& c = Commands();
    c.variables.variableWindowBounds = VariableWindowBounds;
    c.variables.setVariableUnits = SetVariableUnitLists;
    c.variables.chosenListRow = ChosenListRow;
    c.variables.variableUnit = VariableUnit;
    c.variables.setVariableUnit = SetVariableUnit;
    c.variables.restoreHintGridRow = RestoreHintGridRow;
    c.variables.hideVariableWindow = HideVariableWindow;
    c.layers.identifyLayerIndex = IdentifyLayerIndex;
    c.selection.clearSelectionSheet = ClearSelectionSheet;
    c.selection.groupSelection = GroupSelection;
    c.selection.hideSelectedItems = HideSelectedItems;
    c.thematic.paintChosenVariable = PaintChosenVariable;
    c.thematic.paintCategoryMap = PaintCategoryMap;
    c.thematic.categoryLines = CategoryLines;
    c.thematic.rangesWindowShown = RangesWindowShown;
    c.thematic.closeRangesWindow = CloseRangesWindow;
    c.thematic.firstUserRange = FirstUserRange;
    c.thematic.resetRangesWindow = ResetRangesWindow;
    c.panels.showCategoryLegend = ShowCategoryLegend;
    c.thematic.categoryFileLines = CategoryFileLines;
    c.chooser.hideDataChooser = HideDataChooser;
    c.catalogue.closeThemeQuery = CloseThemeQuery;
    c.chooser.refreshDataChooser = RefreshDataChooser;
    c.indicators.showChart = ShowChart;
    c.indicators.showVariableQuery = ShowVariableQuery;
    c.indicators.hideVariableQuery = HideVariableQuery;
    c.output.showVariablePicture = ShowVariablePicture;
    c.start.startMenu = StartMenu;
    c.profile.showMunicipalProfile = ShowMunicipalProfile;
    c.profile.showLayerRecord = ShowLayerRecord;
    c.profile.hideProfileWindows = HideProfileWindows;
    c.maptools.closeSectorWindows = CloseSectorWindows;
}

} // namespace census
