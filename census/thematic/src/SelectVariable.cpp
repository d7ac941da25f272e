// "Seleciona Variável": the one road from a chosen variable to a painted
// map. Every check runs before anything is changed, so a refusal leaves the
// lists, the layers and the current variable as they were.
#include "shell/tabela.h"
#include "common/DataFolderGuard.h"
#include "common/FormSupport.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "layers/Unit33.h"
#include "selection/Unit12.h"
#include "selection/Unit47.h"
#include "common/Commands.h"
#include "shell/Unit7.h"
#include "common/SelectionState.h"
#include "common/ClassLimits.h"
#include "common/ReadProblems.h"
#include "thematic/ColourSchemes.h"
#include "thematic/PaintSupport.h"
#include "shell/Toolbar.h"
#include "panels/Unit14.h"
#include "panels/Unit18.h"
#include "panels/Unit29.h"
#include "common/ThematicState.h"
#include "shell/faixas.h"
#include "thematic/ChosenVariable.h"
#include "variables/procura.h"

#include <vcl/forms.h>
#include <win/files.h>
#include <win/text.h>

#include <optional>

namespace census {

namespace {

const QString kLatitude = QStringLiteral("Latitude do distrito sede do município");
const QString kLongitude = QStringLiteral("Longitude do distrito sede do município");

// The attributes of the chosen row, read and checked before use.
struct Choice {
    int row;
    QString description, unit, fieldText, typeFlag;
    int field, decimals;
};

// The table's layer, for its field list: the one on the map when it is
// there, else read from the data folder.
bool tableHasField(const QString& name)
{
    std::shared_ptr<maplt::MapLayer> layer = Form7->MapLT1->Layers.Item(BaseFileName);
    if (!layer) layer = std::make_shared<maplt::MapLayer>(DataDir + QStringLiteral("\\") + BaseDbfName);
    return layer->Valid() && layer->FieldIndex(name) >= 0;
}

void refuse(const QString& message)
{
    vcl::Screen->SetCursor(vcl::crDefault);
    vcl::ShowMessage(message);
}

// The map window made ready: the default pointer, the selected-items
// commands off, the data folder current, and the map's ground (light for
// the world maps, grey for the others).
void prepareMapWindow()
{
    Form7->MapLT1->SetMousePointer(vcl::crDefault);
    Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(false);
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(false);
    ChangeFolder(DataDir);
    Form7->MapLT1->BackColor =
        GeoFileName == QLatin1String("Mundo") || GeoFileName == QLatin1String("MercoSul") ? 0xFFF8F0
                                                                                          : 0x808080;
}

// The ranges' flags for this paint: a closed ranges window returns to five
// automatic classes; the user's ranges are painted when they are on and
// their window is open; the layer-legend window closes.
void settleRangeFlags()
{
    if (RangesWindowClosed == 1) {
        ClassCount = 5;
        UserRangesOn = 0;
        RangesWindowClosed = 0;
    }
    UserRangesPainted = Form18->Visible() ? 1 : 0;
    LegendRebuildPending = 1;
    if (UserRangesOn == 0) UserRangesPainted = 0;
    RangesChanged = 0;
    if (Form33->Visible()) Form33->Close();
}

// Bounds typed in the ranges window and not confirmed yet are confirmed
// now; false when the first class's bounds are refused.
bool confirmPendingBounds()
{
    if (!Form18->Visible()) return true;
    for (int n : {1, 2, 4, 6, 8}) {
        if (!Form18->Bound(n)->Visible() || Form18->Bound(n)->Text().isEmpty() || Form18->Shown(n)->Visible())
            continue;
        KeepRangeEntries = true;
        Form18->EditExit(n);
        if (n == 2 && FirstRangeRefused == 1) return false;
    }
    return true;
}

// The chosen row of the visible list, read and checked; none when it cannot
// be painted (after saying why, where there is something to say).
std::optional<Choice> readChoice(Trea& w, vcl::TStringGrid* list)
{
    if (VariableSource == 5) list->SetRow(VariableFieldNumber - 1);
    Choice c;
    c.row = list->Row();
    c.description = list->Cell(0, c.row);
    if (c.description.isEmpty()) {
        vcl::Screen->SetCursor(vcl::crDefault);
        return std::nullopt;
    }
    if (c.description.startsWith(kLatitude) || c.description.startsWith(kLongitude)) {
        refuse(QStringLiteral("Cartograma Impossível"));
        return std::nullopt;
    }
    c.unit = w.StringGrid1->Cell(1, c.row);
    c.fieldText = w.StringGrid1->Cell(2, c.row);
    c.typeFlag = w.StringGrid1->Cell(4, c.row);
    try {
        c.field = win::StrToInt(list == w.StringGrid5 ? c.fieldText.left(3) : c.fieldText);
        c.decimals = win::StrToInt(w.StringGrid1->Cell(3, c.row));
    } catch (const std::exception& e) {
        vcl::Screen->SetCursor(vcl::crDefault);
        ShowCommandFailure(e);
        return std::nullopt;
    }
    if (c.typeFlag == QLatin1String("s")) {
        refuse(QStringLiteral("Cartograma Impossível"));
        return std::nullopt;
    }
    // A table that cannot be read (another program cut it short) is said as
    // the paint says it, before its fields are looked for.
    if (const QString why = TableReadProblem(DataDir, BaseDbfName); !why.isEmpty()) {
        vcl::Screen->SetCursor(vcl::crDefault);
        ShowCommandFailure(vcl::Exception(why));
        return std::nullopt;
    }
    // The dictionary's number must name a field of this table.
    if (c.field < 1 || c.field > 250 || !tableHasField(DictionaryFieldNames[c.field])) {
        refuse(QStringLiteral("Variável não encontrada na tabela %1").arg(BaseDbfName));
        return std::nullopt;
    }
    return c;
}

// From here on the choice is painted: hints on, the legends closed, the
// chosen categories and the inserted layers gone.
void clearForNewPaint()
{
    HintsEnabled = 1;
    if (Form29->Visible()) Form29->Close();
    if (Form10->Visible()) Form10->Close();
    ChosenCategoryCount = 0;
    RangesFromTrea = 1;
    Form28->ListBox2->Clear();
    InsertedLayerCount = 0;
    Form28->ListBox1->Clear();
    Form28->ListBox3->Clear();
    ThemeLayerShown = 0;
    SetMainLayerEntry(DataDir);
    vcl::Screen->SetCursor(vcl::crHourGlass);
}

// The choice becomes the mapped variable: its globals, and every caption
// that names it or its unit.
void takeChoice(Trea& w, const Choice& c, vcl::TStringGrid* list)
{
    VariableSource = list == w.StringGrid4 ? 3 : 4;
    w.Edit8->SetText(c.description);
    ChosenVariableIndex = c.field;
    VariableFieldNumber = c.field;
    w.Edit6->SetText(win::IntToStr(c.row));
    HintGridRow = c.row;
    CurrentVariable = DictionaryFieldNames[c.field];
    w.Edit2->SetText(c.description);
    w.Edit3->SetText(c.unit);
    VariableDecimals = c.decimals;
    VariableTypeFlag = c.typeFlag;
    MappedTypeFlag = VariableTypeFlag;
    Form10->ShowUnit(c.unit);
    w.Memo1->Lines()->setStringList({c.description});
    w.Edit4->SetText(c.fieldText);
    Form3->Edit16->SetText(c.description);
    for (vcl::TMemo* m : {Form7->Memo1, Form29->Memo1, Form14->Memo1})
        m->Lines()->setStringList({c.description});
}

// The commands of a painted map, with those of the variable's kind; the
// identify tool is the one down.
void switchPaintedMapCommands(bool numeric)
{
    Form7->Panel2->SetVisible(false);
    EnablePaintedMapCommands(true);
    ToolbarNamedButton(QStringLiteral("IdentifyBtn"))->SetDown(true);
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    Form1->Legendadascamadas1->SetEnabled(false);
    EnableVariableKindCommands(numeric);
    CategoryMapPainted = 0;
}

// The numeric road: the title without the description's trailing notes, an
// empty map and items sheet, the paint in the scheme in force, then the
// commands of the painted map and the value sheet.
void paintNumeric(const Choice& c, vcl::TObject* Sender)
{
    const int cut = c.description.indexOf(QStringLiteral("   "));
    const QString title = cut >= 0 ? c.description.left(cut) : c.description;
    Form3->Edit16->SetText(title);
    Form7->Memo1->Lines()->setStringList({title});
    Form14->Memo1->Lines()->setStringList({title});
    if (!Form7->Visible()) Form7->Show();
    maplt::TMapLT* map = Form7->MapLT1;
    for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
    ClearSheet(Form4->F1Book1);
    MapPainted = 0;
    if (!PaintInCurrentScheme(Sender)) {
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    if (MapPainted != 1) return; // the painter told why
    toolbarButton(ToolbarButton::Indicator)->SetEnabled(true);
    ToolbarItem(QStringLiteral("N5"))->SetEnabled(true);
    // The table of the selected items follows the new paint.
    if (SelectedItemCount > 0) {
        Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(true);
        toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
        form12->SpeedButton3Click(Sender);
    }
    if (SavedSelectionCount > 0) {
        SelectedItemCount = SavedSelectionCount;
        SelectionGridRows = 0;
        Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(true);
        toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
        form12->SpeedButton3Click(Sender);
        SavedSelectionCount = 0;
    }
    // The value sheet always holds the painted values (the globe viewer's
    // export reads it), also with one class.
    FillValueSheet(ClassCount == 1 ? SheetRowCount : PaintedRowCount.toInt());
}

} // namespace

void PaintChosenVariable(vcl::TObject* Sender)
{
    Trea& w = *rea;
    // No variable chosen yet (a choice handed over names its row).
    if (VariableSource != 5 && w.Edit3->Text().isEmpty()) return;
    prepareMapWindow();
    // A selection in view is painted instead of the variable.
    if (Form47->Visible() && !Form47->StringGrid7->Cell(1, 0).isEmpty()) {
        Form47->SpeedButton1Click(Sender);
        return;
    }
    const SelectionSheetParts selection = SelectionSheet();
    if (selection.form->Visible() && !selection.painted->Cell(1, 0).isEmpty()) {
        form12->SpeedButton1Click(Sender);
        return;
    }
    settleRangeFlags();
    if (ListsLoaded == 1) {
        vcl::ShowMessage(QStringLiteral("A camada principal não contem arquivo de dados"));
        return;
    }
    if (!confirmPendingBounds()) return;
    if (!CheckUserRanges()) return;
    vcl::TStringGrid* list = w.VisibleList();
    const std::optional<Choice> choice = readChoice(w, list);
    if (!choice) return;
    clearForNewPaint();
    takeChoice(w, *choice, list);
    const bool numeric = VariableTypeFlag != QLatin1String("c");
    switchPaintedMapCommands(numeric);
    if (!numeric) {
        PaintCategoryMap();
        form12->SpeedButton3Click(Sender);
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    paintNumeric(*choice, Sender);
}

} // namespace census
