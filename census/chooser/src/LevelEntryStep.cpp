#include "chooser/LevelEntryStep.h"

#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/IndicatorState.h"
#include "common/LevelEntry.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "shell/Unit7.h"

#include <vcl/dialogs.h>
#include <vcl/filectrl.h>
#include <win/files.h>

namespace census {

namespace {

void select(vcl::TComboBox* box, int index) { box->SetItemIndex(index); }

// The map control's layers replaced by the level's main table, white with a
// black outline.
void rebuildBaseLayer()
{
    maplt::TMapLT* map = Form7->MapLT1;
    for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
    auto layer = std::make_shared<maplt::MapLayer>();
    layer->SetFile(InFolder(DataDir, BaseDbfName));
    layer->Symbol.Color = 0xFFFFFF;
    layer->Symbol.outlineColor = 0;
    map->Layers.Add(layer);
}

// The painted map's state cleared, with the inserted-layer lists.
void resetMapState()
{
    VariableTypeFlag = QStringLiteral(" ");
    ListsLoaded = MapPainted = ThemeLayerShown = SelectionActive = ChosenCategoryCount = 0;
    SelectedUnitCount = VariableSource = IndicatorColumn = VariableWindowMode = 0;
    ForgetInsertedLayers();
}

} // namespace

bool RunLevelEntry(const LevelEntryLists& lists, CaptionVariant variant,
                   const std::function<void()>& beforeChanges)
{
    LevelEntryInputs in;
    in.catalogueFiles = lists.files->Items()->toStringList();
    in.geoFileName = GeoFileName;
    in.baseFileName = BaseFileName;
    in.levelBaseName = LevelBaseName;
    in.appDir = AppDir;
    in.dataDir = DataDir;
    in.years = ReadYearCodeLines();
    in.identifyLayerCount = Form32->ListBox1->Items()->Count();
    const LevelEntryPlan plan = PlanLevelEntry(in, variant, TerritorialNames());
    win::SetCurrentDir(DataDir);
    if (!plan.refusal.isEmpty()) {
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::ShowMessage(plan.refusal);
        return false;
    }
    if (beforeChanges) beforeChanges();
    // The level list and the level of the current data.
    LevelCaption = plan.levels.lastCaption;
    lists.levels->Items()->setStringList(plan.levels.captions);
    lists.keys->Items()->setStringList(plan.levels.keys);
    GeoFileName = plan.shownLevel;
    select(lists.levels, plan.levelIndex);
    lists.years->Items()->setStringList(plan.years);
    // The level's main table as the map's only layer.
    LevelBaseName = plan.levelBaseName;
    BaseDbfName = plan.main.BaseDbfName;
    DictionaryFile = plan.main.DictionaryFile;
    SourceNoteFile = plan.main.SourceNoteFile;
    rebuildBaseLayer();
    resetMapState();
    Form32->ListBox1->Items()->setStringList(plan.identifyEntries);
    // The level's catalogue and the year of its main table.
    GeoFileName = plan.geoFileName;
    VarTable = plan.varTable;
    select(lists.years, plan.yearIndex);
    return true;
}

} // namespace census
