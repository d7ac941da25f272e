// The toolbar's indicator commands: "Calcula Indicador" (also the
// "Ferramentas" menu's "Calcula indicador"): the level of the map's first
// layer checked, the indicator window's level and year lists filled, the
// level's main table made the current data set, the previous indicator and
// map put away, and the indicator window shown; and "importa indicador":
// the level's indicator sheet read into the indicator window.
#include "indicators/IndicatorCommands.h"

#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/IndicatorEntry.h"
#include "common/IndicatorSheet.h"
#include "common/IndicatorState.h"
#include "common/MapViewState.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "selection/Unit47.h"
#include "shell/Unit7.h"
#include "indicators/AggregatedLists.h"
#include "indicators/indicador.h"
#include "indicators/tabind.h"
#include "chooser/LevelEntryStep.h"
#include "profile/Profile.h"

#include <f1book/files.h>
#include <f1book/tf1book.h>
#include <vcl/dialogs.h>
#include <vcl/filectrl.h>
#include <win/files.h>
#include <win/path.h>

#include <QFileInfo>

namespace census {

namespace {

constexpr int kIndicatorSheetLastCol = 256;

// The municipal profile and list windows put away.
void putAwayProfileWindows()
{
    if (Form47->Visible()) Form47->Hide();
    HideProfileWindows();
    if (Form10->Visible()) Form10->Hide();
}

// The census-sector tools of the toolbar off.
void disableSectorTools()
{
    Form1->Visualizamapadosetorcensitriourbano1->SetEnabled(false);
    Form1->Descriodosetorurbano1->SetEnabled(false);
    for (ToolbarButton b :
         {ToolbarButton::SectorMap, ToolbarButton::GlobeViewer, ToolbarButton::SectorDescription})
        toolbarButton(b)->SetEnabled(false);
}

// The inserted layers, the identify list and every map layer removed.
void emptyTheMap()
{
    InsertedLayerCount = 0;
    ForgetInsertedLayers();
    maplt::TMapLT* map = Form7->MapLT1;
    for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
}

// A new indicator started: the sheet's data area (from row and column 3),
// the slots, their lists and the legend emptied, the query box and notes
// emptied.
void startNewIndicator()
{
    f1book::TF1Book* sheet = find->F1Book1;
    sheet->SetShowVScrollBar(1);
    sheet->ClearRange(3, 3, kIndicatorSheetLastRow, kIndicatorSheetLastCol, f1book::ClearAll);
    ind->ClearSlots();
    for (int k = 1; k <= kPickSlots; ++k) AggregatedList(k)->ListBox1->Clear();
    ind->Memo1->Lines()->Clear();
    ind->Edit1->SetText(QString());
}

} // namespace

void SpeedButton5Click(TForm1&, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("indicador"))) return;
    DataDir = win::GetCurrentDir();
    putAwayProfileWindows();
    if (IndicatorColumn == 0) disableSectorTools();
    const LevelEntryLists lists{ind->FileListBox1, ind->ComboBox2, ind->ComboBox3, ind->ComboBox1};
    IndicatorEntryInputs in;
    if (Form32->ListBox1->Items()->Count() > 0) in.firstLayer = Form32->ListBox1->Items()->Strings(0);
    in.unitCount = UnitCount;
    in.baseFileName = BaseFileName;
    in.levelBaseName = LevelBaseName;
    in.appDir = AppDir;
    in.catalogueFiles = lists.files->Items()->toStringList();
    in.years = ReadYearCodeLines();
    const IndicatorEntryPlan plan = PlanIndicatorEntry(in, TerritorialNames());
    win::SetCurrentDir(DataDir);
    if (!plan.refusal.isEmpty()) {
        vcl::ShowMessage(plan.refusal);
        return;
    }
    // The level and year lists of the indicator window.
    lists.levels->Items()->setStringList(plan.levels.captions);
    lists.keys->Items()->setStringList(plan.levels.keys);
    lists.levels->SetItemIndex(plan.levelIndex);
    LevelCaption = plan.levels.lastCaption;
    lists.years->Items()->setStringList(plan.years);
    IndicatorFromToolbar = 0;
    // The level's main table as the current data set.
    GeoFileName = plan.geoFileName;
    LevelBaseName = plan.levelBaseName;
    DtbTable = QStringLiteral("dtb_") + GeoFileName;
    XlsTable = QStringLiteral("xls_") + GeoFileName;
    IndTable = QStringLiteral("ind_") + GeoFileName;
    VarTable = QStringLiteral("var_") + GeoFileName;
    BaseFileName = SavedBaseFileName = LevelBaseName;
    BaseDbfName = plan.main.BaseDbfName;
    DictionaryFile = plan.main.DictionaryFile;
    SourceNoteFile = plan.main.SourceNoteFile;
    IndicatorGeoName = GeoFileName;
    lists.years->SetItemIndex(plan.yearIndex);
    // The previous indicator and map put away.
    VariableFieldNumber = IndicatorColumn = VariableSource = AggregateListChanged = 0;
    startNewIndicator();
    IndicatorLevelKey = GeoFileName;
    emptyTheMap();
    ind->Show();
}

void SpeedButton42Click(TForm1&, vcl::TObject* Sender)
{
    if (Form10->Visible()) Form10->Hide();
    if (ContextHelp(QStringLiteral("indica1"))) return;
    IndicatorImported = 1;
    const QString name = XlsTable + QStringLiteral(".xls");
    QString folder;
    if (QFileInfo(win::resolvePath(name)).isFile()) {
        folder = DataDir;
    } else {
        ChangeFolder(AppDir);
        const bool inAppDir = QFileInfo(win::resolvePath(name)).isFile();
        ChangeFolder(DataDir);
        if (!inAppDir) {
            vcl::ShowMessage(QStringLiteral("Não contêm tabela de indicadores"));
            vcl::Screen->SetCursor(vcl::crDefault);
            return;
        }
        folder = AppDir;
    }
    AggregateWithPrevious = 0;
    f1book::TF1Book* sheet = find->F1Book1;
    sheet->SetShowVScrollBar(1);
    sheet->ClearRange(1, 1, kIndicatorSheetLastRow, kIndicatorSheetLastCol, f1book::ClearAll);
    sheet->FileName = folder + QLatin1Char('\\') + name;
    try {
        sheet->Read(win::resolvePath(sheet->FileName), SheetFileType);
    } catch (const f1book::EF1BookError& e) {
        vcl::ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    IndicatorColumnBase =
        IndicatorColumnBaseOf([sheet](int row) { return sheet->EntryRC(row, 1).isEmpty(); });
    sheet->SetShowEditBar(true);
    sheet->SetFixedRows(3);
    sheet->SetFixedCols(1);
    IndicatorFromToolbar = 1;
    IndicatorGeoName = GeoFileName;
    find->Show();
    find->SpeedButton11Click(Sender);
}

} // namespace census
