// "Seleciona Variável": the one road from a chosen variable to a painted
// map. Every check runs before anything is changed, so a refusal leaves the
// lists, the layers and the current variable as they were.
#include "shell/tabela.h"
#include "common/FormSupport.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "shell/Unit28.h"
#include "shell/Unit32.h"
#include "shell/Unit33.h"
#include "shell/Unit7.h"
#include "common/Unit12Globals.h"
#include "common/ClassLimits.h"
#include "thematic/ColourSchemes.h"
#include "shell/Toolbar.h"
#include "thematic/Unit14.h"
#include "thematic/Unit18.h"
#include "thematic/Unit29.h"
#include "common/Unit30Globals.h"
#include "shell/faixas.h"
#include "common/faixasGlobals.h"
#include "thematic/procura.h"

#include <win/files.h>
#include <win/text.h>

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

} // namespace

void Trea::FillValueSheet(int rows)
{
    ClearSheet(F1Book1);
    F1Book1->SetColWidth(1, 5000);
    F1Book1->SetColWidth(2, 800);
    FitSheetRows(F1Book1, rows);
    const f1book::TF1Book* items = Form4->F1Book1;
    for (int i = 0; i < rows; ++i) {
        F1Book1->SetTextRC(i + 1, 1, items->TextRC(i + 9, 1));
        F1Book1->SetTextRC(i + 1, 2, items->TextRC(i + 9, 3));
    }
}

void Trea::SpeedButton4Click(vcl::TObject* Sender)
{
    // 1-3.
    if (Edit3->Text().isEmpty()) return;
    Form7->MapLT1->SetMousePointer(vcl::crDefault);
    Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(false);
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(false);
    ChangeFolder(DataDir);
    Form7->MapLT1->BackColor =
        GeoFileName == QLatin1String("Mundo") || GeoFileName == QLatin1String("MercoSul") ? 0xFFF8F0
                                                                                          : 0x808080;
    // 5-7.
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
    // 8.
    if (ListsLoaded == 1) {
        vcl::ShowMessage(QStringLiteral("A camada principal não contem arquivo de dados"));
        return;
    }
    // 10. Pending bounds typed in the ranges window are confirmed first.
    if (Form18->Visible()) {
        for (int n : {1, 2, 4, 6, 8}) {
            if (!Form18->Bound(n)->Visible() || Form18->Bound(n)->Text().isEmpty() ||
                Form18->Shown(n)->Visible())
                continue;
            KeepRangeEntries = true;
            Form18->EditExit(n);
            if (n == 2 && FirstRangeRefused == 1) return;
        }
    }
    // 11.
    if (!CheckUserRanges()) return;
    // 12. The chosen row.
    vcl::TStringGrid* list = VisibleList();
    if (VariableSource == 5) list->SetRow(VariableFieldNumber - 1);
    Choice c;
    c.row = list->Row();
    c.description = list->Cell(0, c.row);
    if (c.description.isEmpty()) {
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    if (c.description.startsWith(kLatitude) || c.description.startsWith(kLongitude)) {
        refuse(QStringLiteral("Cartograma Impossível"));
        return;
    }
    c.unit = StringGrid1->Cell(1, c.row);
    c.fieldText = StringGrid1->Cell(2, c.row);
    c.typeFlag = StringGrid1->Cell(4, c.row);
    try {
        c.field = win::StrToInt(list == StringGrid5 ? c.fieldText.left(3) : c.fieldText);
        c.decimals = win::StrToInt(StringGrid1->Cell(3, c.row));
    } catch (const std::exception& e) {
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::Application->ShowException(e);
        return;
    }
    if (c.typeFlag == QLatin1String("s")) {
        refuse(QStringLiteral("Cartograma Impossível"));
        return;
    }
    // The dictionary's number must name a field of this table.
    if (c.field < 1 || c.field > 250 || !tableHasField(DictionaryFieldNames[c.field])) {
        refuse(QStringLiteral("Variável não encontrada na tabela %1").arg(BaseDbfName));
        return;
    }

    // 9. From here on the choice is painted.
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
    // 12.3-12.7.
    VariableSource = list == StringGrid4 ? 3 : 4;
    Edit8->SetText(c.description);
    ChosenVariableIndex = c.field;
    VariableFieldNumber = c.field;
    Edit6->SetText(win::IntToStr(c.row));
    HintGridRow = c.row;
    CurrentVariable = DictionaryFieldNames[c.field];
    Edit2->SetText(c.description);
    Edit3->SetText(c.unit);
    VariableDecimals = c.decimals;
    VariableTypeFlag = c.typeFlag;
    MappedTypeFlag = VariableTypeFlag;
    Form7->Panel9->SetCaption(QStringLiteral(" em ") + c.unit);
    Form10->Panel3->SetCaption(QStringLiteral(" em ") + c.unit);
    Memo1->Lines()->setStringList({c.description});
    Edit4->SetText(c.fieldText);
    Form3->Edit16->SetText(c.description);
    for (vcl::TMemo* m : {Form7->Memo1, Form29->Memo1, Form14->Memo1})
        m->Lines()->setStringList({c.description});
    // 13-14.
    Form7->Panel2->SetVisible(false);
    EnablePaintedMapCommands(true);
    ToolbarNamedButton(QStringLiteral("IdentifyBtn"))->SetDown(true);
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    Form1->Legendadascamadas1->SetEnabled(false);
    const bool numeric = VariableTypeFlag != QLatin1String("c");
    toolbarButton(ToolbarButton::Statistics)->SetEnabled(numeric);
    for (const char* name :
         {"Estatsticas1", "N21", "Percentis1", "N31", "Faixa1", "Valorunitrio1", "Novasfaixais1"})
        ToolbarItem(QString::fromLatin1(name))->SetEnabled(numeric);
    ToolbarItem(QStringLiteral("Selcionacategorias1"))->SetEnabled(!numeric);
    ToolbarItem(QStringLiteral("Selecionacategorias1"))->SetEnabled(!numeric);
    CategoryMapPainted = 0;
    // 15.
    if (!numeric) {
        PaintCategoryMap();
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    // 16.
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
    if (SelectedItemCount > 0) {
        Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(true);
        toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
    }
    if (SavedSelectionCount > 0) {
        SelectedItemCount = SavedSelectionCount;
        SelectionGridRows = 0;
        Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(true);
        toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
        SavedSelectionCount = 0;
    }
    // The value sheet always holds the painted values (the globe viewer's
    // export reads it), also with one class.
    FillValueSheet(ClassCount == 1 ? SheetRowCount : PaintedRowCount.toInt());
}

} // namespace census
