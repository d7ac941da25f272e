// The variable window's two commands that put the program back into a
// clean state: the reload of the variable list with the base layer alone on
// the map, and the way back to the data chooser with the level's default
// table.
#include "common/Commands.h"
#include "common/LevelCaptions.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/WorkingCopies.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "layers/Unit33.h"
#include "shell/Unit7.h"
#include "shell/faixas.h"
#include "variables/procura.h"
#include "common/FormSupport.h"

#include <win/files.h>
#include <win/path.h>

namespace census {

namespace {

const QString kNothingLoaded = QStringLiteral("        ");

// The working copies of the current layer in the application folder: only
// when its KML copy is there, and only files the program made.
void deleteLayerCopies() { DeleteLayerCopies(AppDir, BaseFileName, true); }

// The default table of the level class: the world and Mercosul levels keep
// their own, every other level goes back to the municipal one.
void defaultTableOfLevel()
{
    if (GeoFileName == QLatin1String("Mundo") || GeoFileName == QLatin1String("MercoSul")) {
        const QString level =
            GeoFileName == QLatin1String("Mundo") ? QStringLiteral("Mundo") : QStringLiteral("Mercosul");
        const QString varTable = VarTable;
        SetLevelNames(level);
        VarTable = varTable;
        SetBaseNames(QStringLiteral("ini_") + level);
        ListsLoaded = 0;
    } else {
        SetMunicipalDefaults(false);
    }
}

void enableAfterBack()
{
    Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(false);
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(false);
    toolbarButton(ToolbarButton::Indicator)->SetEnabled(true);
    ToolbarItem(QStringLiteral("N5"))->SetEnabled(true);
    Form1->Visualizamapadosetorcensitriourbano1->SetEnabled(true);
    for (ToolbarButton b :
         {ToolbarButton::SectorMap, ToolbarButton::GlobeViewer, ToolbarButton::SectorDescription})
        toolbarButton(b)->SetEnabled(true);
    Form1->Descriodosetorurbano1->SetEnabled(true);
    EnablePaintedMapCommands(false);
    VariableTypeFlag = QStringLiteral(" ");
    EnableMapOutputCommands();
}

} // namespace

void Trea::SpeedButton2Click(vcl::TObject*)
{
    if (BaseDbfName.isEmpty()) return;
    ResetPaintedMap(ResetFor::Reload);
    LoadedDictionaryFile = kNothingLoaded;
    layOutCaptionLines();
    if (DictionaryFile != LoadedDictionaryFile) {
        if (GeoFileName.left(9).toUpper() == QLatin1String("MUNICIPIO"))
            LevelCaption = QStringLiteral("Brasil - Todo os municípios Brasil");
        Edit9->SetText(LevelCaption);
        DataDir = win::GetCurrentDir();
        ToolbarItem(QStringLiteral("TodosMesorregiesdedeterminadasUnidadesdaFederao1"))->SetEnabled(false);
        ToolbarItem(QStringLiteral("Seleodetensgeogrficoporunidadesgeogrfica2"))->SetEnabled(false);
        setTableKindControls(false);
        reloadLists();
    }
    // The globe-viewer export, unless the level's layer is not converted.
    if (ToolsForLevel(GeoFileName).sectorButtons != ToolState::Disabled)
        toolbarButton(ToolbarButton::GlobeViewer)->SetEnabled(true);
}

void Trea::SpeedButton1Click(vcl::TObject*)
{
    Close();
    deleteLayerCopies();
    Commands().profile.hideProfileWindows();
    Commands().panels.showCategoryLegend(false);
    Commands().selection.hideSelectedItems();
    for (vcl::TForm* f : {static_cast<vcl::TForm*>(Form10), static_cast<vcl::TForm*>(Form33),
                          static_cast<vcl::TForm*>(Form32), static_cast<vcl::TForm*>(Form28)})
        HideIfShown(f);
    if (Commands().chooser.hideVariableQuery) Commands().chooser.hideVariableQuery();
    CoordinateLayerActive = IdentifyLayerChosen = ListsLoaded = 0;
    // The inserted layers are gone.
    Form28->ListBox2->Clear();
    Form7->MapLT1->BackColor = 0x808080;
    InsertedLayerCount = 0;
    Form28->ListBox1->Clear();
    Form28->ListBox3->Clear();
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    Form1->Legendadascamadas1->SetEnabled(false);
    Form1->TodosMesorregiesdedeterminadasUnidadesdaFederao1->SetEnabled(false);
    Form1->Seleodetensgeogrficoporunidadesgeogrfica2->SetEnabled(false);
    Form1->Perfildomunicpio1->SetEnabled(true);
    toolbarButton(ToolbarButton::MunicipalProfile)->SetEnabled(true);
    Form32->ListBox1->Clear();
    ThemeLayerShown = 0;
    ClassCount = 5;
    RangesFromTrea = 0;
    // The ranges window's bounds locked and the window hidden.
    Commands().panels.resetRangesWindow();
    UserRangesOn = 0;
    HintsEnabled = 1;
    defaultTableOfLevel();
    SetMainLayerEntry(AppDir);
    ToolbarItem(QStringLiteral("UnidadesdaFederao1"))->SetEnabled(true);
    MapPainted = SelectionActive = ChosenCategoryCount = SelectedItemCount = 0;
    VariableSource = IndicatorColumn = VariableWindowMode = 0;
    Commands().selection.clearSelectionSheet();
    enableAfterBack();
    SelectionActive = SelectedItemCount = 0;
    for (int k = 1; k <= 5; ++k) Form3->Swatch(k)->SetVisible(false);
    // The map shows the default table's layer alone.
    Form7->MapLT1->SetMousePointer(vcl::crDefault);
    maplt::LayerCollection& layers = Form7->MapLT1->Layers;
    for (int i = layers.Count() - 1; i >= 0; --i) layers.Remove(i);
    MapDrawState = 1;
    Form7->AddBaseLayer(InFolder(AppDir, BaseDbfName));
    Form7->Panel12->SetVisible(false);
    if (Commands().chooser.refreshDataChooser) Commands().chooser.refreshDataChooser();
    if (!Form7->Visible()) {
        Form7->Panel12->SetVisible(false);
        Form7->Show();
    }
}

} // namespace census
