/*
 * Clears a selection in two ways that share their middle part. Each first blanks column 1 of the
 * scratch sheet on the rows the lists fill, then empties the lists, zeroes the shared counts and
 * turns off the selection table's commands. The sheet has to come first, because the lists tell
 * which of its rows hold codes. ClearSelection then redraws the map in the way that fits what was
 * painted, while ClearUnmatchedSelection ends with a message.
 */
#include "selection/SelectionClearing.h"

#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit7.h"
#include "selection/Unit12.h"
#include "selection/Unit36.h"
#include "selection/Unit47.h"
#include "variables/VariableWindow.h"
#include "selection/SelectionLists.h"

#include <f1book/tf1book.h>
#include <vcl/dialogs.h>

namespace census {

namespace {

void selectionTableCommands(bool enabled)
{
    Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(enabled);
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(enabled);
}

} // namespace

void ClearUnmatchedSelection()
{
    vcl::Screen->SetCursor(vcl::crDefault);
    const SelectionSheetParts sheet = SelectionSheet();
    // List row 0 belongs to sheet row 1. An empty text is skipped and does not end the loop, so
    // codes below a gap go too.
    for (int i = 0; i < sheet.painted->RowCount(); ++i) {
        if (sheet.painted->Cell(0, i).isEmpty()) continue;
        sheet.sheet->SetTextRC(i + 1, 1, QString());
    }
    EmptyGrid(sheet.painted);
    EmptyGrid(Form47->StringGrid7);
    FoundFeatures.clear();
    SelectedUnitCount = SelectionListCount = SelectionRowCount = 0;
    MapDrawState = 4;
    SelectionTotalsDone = 1;
    SelectionPainted = 0;
    selectionTableCommands(false);
    Form7->Panel15->SetVisible(false);
    vcl::ShowMessage(QStringLiteral("Arquivo não corresponde a malha digital visualizada"));
}

void ClearSelection(vcl::TObject* Sender)
{
    Form36->ClearChoice();
    const SelectionSheetParts sheet = SelectionSheet();
    HideIfShown(Form47);
    HideIfShown(sheet.form);
    // The scratch sheet's codes go with the rows of both lists.
    const int rows = std::max(sheet.painted->RowCount(), Form47->StringGrid7->RowCount());
    for (int i = 0; i < rows; ++i) {
        // The lists can differ in length, so each index is checked before its cell is read.
        const bool listed =
            (i < sheet.painted->RowCount() && !sheet.painted->Cell(0, i).isEmpty()) ||
            (i < Form47->StringGrid7->RowCount() && !Form47->StringGrid7->Cell(0, i).isEmpty());
        if (listed) sheet.sheet->SetTextRC(i + 1, 1, QString());
    }
    EmptyGrid(sheet.painted);
    EmptyGrid(Form47->StringGrid7);
    FoundFeatures.clear();
    SelectionPainted = 0;
    SelectedUnitCount = SelectionListCount = SelectionRowCount = 0;
    SelectedItemCount = 0;
    SelectionTotalsDone = 1;
    selectionTableCommands(false);
    // The map drawn again without the selection.
    if (MapPainted == 1 && CategoryMapPainted == 0) {
        Commands().thematic.paintChosenVariable(Sender);
    } else if (BaseFileName == QLatin1String("ini_municipio")) {
        ReturnToDataChooser(Sender);
    } else {
        maplt::TMapLT* map = Form7->MapLT1;
        // From the last layer down, so that a removal does not shift the ones still to go.
        for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
        Form7->AddBaseLayer(InFolder(DataDir, BaseDbfName));
    }
    // Reset last, since the choice of redraw above still reads it.
    CategoryMapPainted = 0;
}

} // namespace census
