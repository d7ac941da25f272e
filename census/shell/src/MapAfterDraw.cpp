// The map window's after-draw step: after each layer is drawn, the
// variable's caption and the source notes of a new table, both legends laid
// out from the class-limit store, the selection drawn over the map and the
// legend window that fits the painted map.
#include "common/AfterDrawRules.h"
#include "common/Commands.h"
#include "common/LegendRows.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "shell/Unit7.h"
#include "shell/faixas.h"

#include <win/files.h>
#include <win/path.h>

namespace census {

void TForm7::showSelectionLegend()
{
    if (SelectionPainted == 1) {
        if (const auto c = SelectionColour(RampStartColor, false)) Panel16->SetColor(*c);
        Panel15->SetVisible(true);
    } else {
        Panel15->SetVisible(false);
    }
    if (VariableTypeFlag == QLatin1String("c") && MapDrawState == 1) MapDrawState = 2;
    const bool sheetOff =
        (SelectionActive == 0 && VariableTypeFlag != QLatin1String("c")) || SelectionTotalsDone == 1;
    if (sheetOff) {
        toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(false);
        Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(false);
        Panel15->SetVisible(false);
    }
    if (CategoryMapPainted == 1) {
        toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
        Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(true);
    }
}

void TForm7::drawSelectionOverlay()
{
    OverlayInputs in;
    in.mapDrawState = MapDrawState;
    in.selectionActive = SelectionActive;
    in.selectionTotalsDone = SelectionTotalsDone;
    in.selectedItemCount = SelectedItemCount;
    in.selectionGridRows = SelectionGridRows;
    in.selectionListCount = SelectionListCount;
    in.mapPainted = MapPainted;
    in.rampStart = RampStartColor;
    in.foundFeatures = int(FoundFeatures.size());
    const OverlayPlan plan = PlanSelectionOverlay(in);
    MapDrawState = plan.nextDrawState;
    if (!plan.draw) return;
    // The symbol of a layer of the base table; the layer is only a symbol
    // holder and is neither opened nor put on the map.
    maplt::Symbol symbol;
    if (const auto base = MapLT1->Layers.Item(BaseFileName)) symbol.SymbolType = base->ShapeType();
    if (plan.color) symbol.Color = *plan.color;
    if (plan.outlineColor) symbol.outlineColor = *plan.outlineColor;
    if (plan.style) symbol.style = *plan.style;
    if (plan.selectionStrip) {
        Panel16->SetColor(0x0000FF);
        Panel15->SetVisible(true);
    }
    for (int i = 0; i < plan.count; ++i) {
        if (DrawOverlayShape)
            DrawOverlayShape(FoundFeatures[size_t(i)], symbol);
        else
            MapLT1->DrawShape(FoundFeatures[size_t(i)], symbol);
    }
}

void TForm7::showLegendWindow()
{
    if (MapPainted == 1 && !GeoFileName.startsWith(QLatin1String("Brasil")) &&
        !GeoFileName.startsWith(QLatin1String("DistritoFederal"))) {
        if (MappedTypeFlag == QLatin1String("c") || MappedTypeFlag == QLatin1String("s")) {
            if (Commands().panels.showCategoryLegend) Commands().panels.showCategoryLegend(true);
        } else if (!Form10->Visible()) {
            Form10->Show();
        }
    } else if (Form10->Visible()) {
        Form10->Hide();
    }
}

void TForm7::MapLT1AfterLayerDraw(vcl::TObject*, int, QPainter*)
{
    const QString notesFolder = NotesFolder(BaseFileName, GeoFileName, AppDir, DataDir);
    // A data change not yet taken in: the caption and the source notes.
    if (ListsLoaded == 0) {
        if (VariableSource == 3 || VariableSource == 4)
            Memo1->Lines()->setStringList({Form3->Edit16->Text()});
        // The notes file is found without regard to case; a table without
        // one keeps the notes shown.
        const QString notes = notesFolder + SourceNoteFile;
        if (!SourceNoteFile.isEmpty() && win::FileExists(notes)) {
            Memo2->Clear();
            Form1->Memo2->Clear();
            readSourceNotes(notes);
        }
    }
    // Both legends, from the class-limit store.
    Form10->Label14->SetCaption(Form3->Edit16->Text());
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{Label1, Panel10, Label14, Panel11})
        c->SetVisible(false);
    if (SpecialRowsPresent == 1) {
        Label14->SetVisible(true);
        Panel11->SetVisible(true);
    }
    Form10->ShowRows(TForm10::StoredRows());
    showSelectionLegend();
    drawSelectionOverlay();
    if (VariableSource >= 1 && VariableSource <= 4) Panel12->SetVisible(true);
    showLegendWindow();
    Memo2->SetSelStart(0);
    Memo2->SetSelLength(0);
    vcl::Screen->SetCursor(vcl::crDefault);
}

} // namespace census
