/*
 * Connects the shared command table to the free functions of the feature layers, so that code
 * holding only the table can reach a feature without including its header. Slots are grouped by
 * layer, and each takes the address of one function; no feature runs here. CreateAllForms calls
 * this before it creates the first window, because creation handlers run during creation and may
 * already need a command.
 */
#include "app/Program.h"

#include "chooser/Unit11.h"
#include "common/Commands.h"
#include "indicators/Grafico.h"
#include "chooser/variavel.h"
#include "layers/Unit32.h"
#include "maptools/SectorAndProfileTools.h"
#include "profile/Profile.h"
#include "selection/Unit12.h"
#include "selection/Unit36.h"
#include "selection/Unit47.h"
#include "start/inicio.h"
#include "thematic/ChosenVariable.h"
#include "panels/Unit18.h"
#include "panels/Unit29.h"
#include "panels/Unit30.h"
#include "variables/VariableWindow.h"

namespace census {

void InstallCommands()
{
    // Must stay a reference: filling a copy would leave the shared table unchanged.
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
    c.panels.categoryLines = CategoryLines;
    c.panels.rangesWindowShown = RangesWindowShown;
    c.panels.closeRangesWindow = CloseRangesWindow;
    c.panels.firstUserRange = FirstUserRange;
    c.panels.resetRangesWindow = ResetRangesWindow;
    c.panels.showCategoryLegend = ShowCategoryLegend;
    c.panels.categoryFileLines = CategoryFileLines;
    c.chooser.hideDataChooser = HideDataChooser;
    c.chooser.refreshDataChooser = RefreshDataChooser;
    // The order of these assignments carries no meaning, as no slot is read while the table is
    // filled.
    c.indicators.showChart = ShowChart;
    c.chooser.hideVariableQuery = HideVariableQuery;
    c.start.startMenu = StartMenu;
    c.profile.showMunicipalProfile = ShowMunicipalProfile;
    c.profile.showLayerRecord = ShowLayerRecord;
    c.profile.hideProfileWindows = HideProfileWindows;
    c.maptools.closeSectorWindows = CloseSectorWindows;
}

} // namespace census
