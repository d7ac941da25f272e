// The indicator sheet's commands that move the sheet in and out of files
// and to the printer and the chart window: import, save as .XLS, print, and
// the chart of a selected block.
#include "indicators/tabind.h"

#include "common/Commands.h"
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/IndicatorChartRules.h"
#include "common/IndicatorImportRules.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/SelectionState.h"
#include "common/ThematicState.h"
#include "indicators/Grafico.h"
#include "indicators/IndicatorWindowSteps.h"
#include "indicators/PaintedMapCommands.h"
#include "indicators/legenda.h"
#include "shell/ItemSheetWindow.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"
#include "indicators/IND_IMP.h"
#include "panels/Unit57.h"

#include <f1book/tf1book.h>
#include <win/files.h>

namespace census {

namespace {

constexpr int kSheetPrintScale = 85;
// The import's first guess at the first indicator column, before the user's
// choice in the column dialog.
constexpr int kImportedIndicatorColumn = 4;
const QString kSheetHelpTopic = QStringLiteral("TABELA");

void hideColumnStatistics() { HideColumnStatistics(); }

// Slot k pairs a caption of the sheet window with a name edit of fleg. The arrays count from 0 and
// NameEdit from 1, so slot 0 reads NameEdit(1).
ChartLegendSources legendSources(const Tfind& sheetWindow)
{
    ChartLegendSources s;
    for (int k = 0; k < kIndicatorMaxVariables; ++k) {
        s.variableDescriptions[size_t(k)] = sheetWindow.SlotLabels[size_t(k)]->Caption();
        s.indicatorNames[size_t(k)] = fleg->NameEdit(k + 1)->Text();
    }
    return s;
}

} // namespace

// Runs only after the four buttons exist, since it assigns through their pointers.
void Tfind::WireSheetCommands()
{
    SpeedButton8->OnClick = [this](vcl::TObject* s) { SpeedButton8Click(s); };
    SpeedButton11->OnClick = [this](vcl::TObject* s) { SpeedButton11Click(s); };
    SpeedButton18->OnClick = [this](vcl::TObject* s) { SpeedButton18Click(s); };
    SpeedButton19->OnClick = [this](vcl::TObject* s) { SpeedButton19Click(s); };
}

// Import empties the computed sheet first and asks for the file afterwards. Cancelling the file
// dialog therefore does not bring the earlier slots and names back: the sheet stays prepared and
// marked as imported.
void Tfind::SpeedButton11Click(vcl::TObject*)
{
    hideColumnStatistics();
    if (vcl::MessageDlg(ImportQuestion(GeoFileName), vcl::mtCustom, vcl::mbYes | vcl::mbNo) == vcl::mrNo) {
        Close();
        return;
    }
    IndicatorColumn = kImportedIndicatorColumn;
    if (IndicatorFromToolbar == 1) {
        // Layers are removed from the last index down, so a removal does not shift the indexes
        // still to be visited.
        maplt::TMapLT* map = Form7->MapLT1;
        for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
    }
    // The computed sheet's slots and names emptied.
    IndicatorImported = 1;
    fleg->ClearEdits();
    fleg->SetEditsReadOnly(true);
    HideSlotDisplay();
    for (vcl::TSpeedButton* b : SlotButtons) b->SetVisible(false);
    ClearIndicatorSlotDisplay();
    ClearIndicatorSearchCount();
    ChooseFirstIndicatorColumn();
    PrepareDataArea(kIndicatorFirstVariableColumn);

    OpenDialog1->Filter = QStringLiteral("All files(*.xls)|*.xls|All files (*.txt)|*.txt");
    if (!OpenDialog1->Execute()) {
        // The current directory belongs to the whole process and a file dialog can change it, so
        // it is set back to the data folder.
        win::SetCurrentDir(DataDir);
        return;
    }
    try {
        F1Book1->Read(OpenDialog1->FileName, SheetFileType);
    } catch (const f1book::EF1BookError& e) {
        // The prepared sheet stays as it was.
        vcl::ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    // Reached only after a successful read; declining, cancelling or a failed read leaves these
    // commands as they were.
    DisablePaintedMapCommands();
}

void Tfind::SpeedButton19Click(vcl::TObject*)
{
    hideColumnStatistics();
    // A click that ContextHelp takes ends here, with nothing saved.
    if (ContextHelp(kSheetHelpTopic)) return;
    SaveDialog2->FileName = QStringLiteral("*.XLS");
    SaveDialog2->Filter = QStringLiteral("All files (*.xls)|*.XLS");
    // The dialog opens in the program's folder. Both ways out of the method set HomeDir again, so
    // later relative paths do not depend on where the user browsed.
    win::SetCurrentDir(AppDir);
    if (!SaveDialog2->Execute()) {
        win::SetCurrentDir(HomeDir);
        return;
    }
    SaveSheetAsXls(F1Book1, SaveDialog2->FileName, true);
    win::SetCurrentDir(HomeDir);
}

void Tfind::SpeedButton8Click(vcl::TObject*)
{
    hideColumnStatistics();
    if (ContextHelp(kSheetHelpTopic)) return;
    F1Book1->PrintHCenter = true;
    F1Book1->SetPrintScale(kSheetPrintScale, false, 1, 1);
    // Each print asks afresh whether it goes to a file.
    PrintDialog1->PrintToFile = false;
    PrintDialog1->FileName.clear();
    if (!PrintDialog1->Execute()) return;
    // The choices made in the dialog must reach the book before FilePrint runs.
    f1book::applyPrintDialog(*PrintDialog1);
    try {
        F1Book1->FilePrint(false);
    } catch (const std::exception& e) {
        vcl::ShowMessage(QString::fromUtf8(e.what()));
    }
}

// Charts the selected block in three steps: the columns are checked, then the block's contents,
// and only a block that passes both is built into a chart. Either refusal shows its reason and
// leaves the chart window unopened.
void Tfind::SpeedButton18Click(vcl::TObject*)
{
    if (ContextHelp(kSheetHelpTopic)) return;
    const SheetBlock block{F1Book1->SelStartCol(), F1Book1->SelStartRow(), F1Book1->SelEndCol(),
                           F1Book1->SelEndRow()};
    // The cell count and the warning flag are shared state, set afresh for each chart before the
    // checks run.
    ChartCellCount = block.points();
    ChartSkipWarning = 0;
    const ChartCellReader cells = SheetChartCells(F1Book1);
    if (const std::optional<QString> refusal = ChartColumnRefusal(block, cells)) {
        vcl::ShowMessage(*refusal);
        return;
    }
    Fgrafico->Memo1->SetVisible(true);
    if (const std::optional<QString> refusal = ChartBlockRefusal(
            block, cells, VariableTypeFlag == QLatin1String("c"), Form1->ListBox8->Items()->toStringList())) {
        vcl::ShowMessage(*refusal);
        return;
    }
    // The window is filled before ShowModal, which does not return until the user closes it.
    FillChartWindow(*Fgrafico, BuildSelectionChart(block, cells, legendSources(*this)));
    Fgrafico->ShowModal();
}

} // namespace census
