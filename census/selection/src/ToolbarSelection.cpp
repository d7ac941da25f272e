// Find an item by name and the selected items: the toolbar's entries
// ("Seleciona Unidade Geográfico", the multiple selections, the level-group
// selection) and the painting of the selected units on the map.
#include "selection/ToolbarSelection.h"

#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTools.h"
#include "shell/Unit10.h"
#include "shell/Unit6.h"
#include "layers/Unit32.h"
#include "selection/Unit12.h"
#include "selection/Unit36.h"
#include "selection/Unit47.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"

#include <f1book/tf1book.h>
#include <vcl/dialogs.h>

namespace census {

namespace {

// The searches of the selection painter: the first feature whose code is
// the value (codes looked up in the layer's code index).
maplt::Recordset findCode(const std::shared_ptr<maplt::MapLayer>& layer, const QString& code)
{
    if (!layer) return {};
    try {
        return layer->FindValue(QStringLiteral("ID_"), code);
    } catch (const std::exception&) {
        return {}; // a layer without the code field finds nothing
    }
}

} // namespace

void SpeedButton4Click(TForm1&, vcl::TObject* Sender)
{
    if (ContextHelp(QStringLiteral("municipio"))) return;
    // Pending selections are painted first.
    if (Form47->Visible() && !Form47->StringGrid7->Cell(1, 0).isEmpty()) Form47->SpeedButton1Click(Sender);
    const SelectionSheetParts sheet = SelectionSheet();
    if (sheet.form->Visible() && !sheet.painted->Cell(1, 0).isEmpty()) form12->SpeedButton1Click(Sender);
    ProfileWindowSweep();
    if (Form10->Visible()) Form10->Hide();
    QString refusal = LevelRefusal(UnitCount, GeoFileName);
    if (refusal.isEmpty() && GeoFileName == QLatin1String("Mundo") && IdentifyLayerChosen == 1)
        refusal = QStringLiteral("Opção não disponível para o nível Brasil");
    if (!refusal.isEmpty()) {
        vcl::ShowMessage(refusal);
        return;
    }
    vcl::Screen->SetCursor(vcl::crHourGlass);
    if (!Form7->Visible()) {
        Form7->Panel12->SetVisible(false);
        Form7->Show();
    }
    ZoomLevel = 0;
    const QString level = LevelOfTableName(BaseDbfName);
    GeoFileName = level;
    DtbTable = QStringLiteral("dtb_") + level;
    XlsTable = QStringLiteral("xls_") + level;
    IndTable = QStringLiteral("ind_") + level;
    if (BaseDbfName != NameListSource) {
        Form9->LoadNameList();
        form12->LoadNameList();
        NameListSource = BaseDbfName;
    }
    Form9->Show();
    vcl::Screen->SetCursor(vcl::crDefault);
}

void SpeedButton6Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("selgeo"))) return;
    Form7->MapLT1->SetMousePointer(vcl::crDefault);
    if (Form32->ListBox1->Items()->Count() >= 2) {
        vcl::ShowMessage(QStringLiteral("Opção não disponível para Mapas com camadas"));
        return;
    }
    if (RefusedForLevel()) return;
    Form36->ClearChoice();
    const vcl::TSpeedButton* b = toolbarButton(ToolbarButton::ManySelections);
    form.PopupMenu4->Popup(b->Left() + 4, b->Top() + 3 * b->Height() - 1);
}

void SpeedButton14Click(TForm1&, vcl::TObject*)
{
    if (ContextHelpMode == 1) {
        vcl::Screen->SetCursor(vcl::crDefault);
        ContextHelpMode = 0;
        OpenHelpTopic(QStringLiteral("selgeo"));
        return;
    }
    SetMapCursors(vcl::crDefault);
    GroupTableName = NameListTable();
    ShowGroupWindow();
}

void SpeedButton7Click(TForm1& form, vcl::TObject*)
{
    if (SelectionTotalsDone == 1) SelectionRowCount = 0;
    SelectedUnitCount = SelectionRowCount;
    vcl::Screen->SetCursor(vcl::crHourGlass);
    const SelectionSheetParts sheet = SelectionSheet();
    vcl::TStringGrid* source = MapDrawState == 1 ? sheet.painted : sheet.byLevel;
    auto layer = Form7->MapLT1->Layers.Item(BaseFileName);
    FoundFeatures.clear();
    const int rows = std::max(0, SelectionGridRows - 2);
    for (int i = 0; i < rows; ++i) {
        const QString code = source->Cell(1, i);
        sheet.sheet->SetTextRC(i + 1, 1, code);
        SelectionActive = 1;
        const maplt::Recordset found = findCode(layer, code);
        sheet.searches->Items()->Add(QStringLiteral("ID_ = '") + code + QStringLiteral("'"));
        form.Edit1->SetText(QString());
        if (!found.IsEmpty()) FoundFeatures.push_back(found.Item(0));
    }
    if (!FoundFeatures.empty()) {
        Form7->MapLT1->SetExtent(Form7->MapLT1->FullExtent());
        Form7->MapLT1->Refresh();
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    // No code matched the map: the selection is cleared.
    vcl::Screen->SetCursor(vcl::crDefault);
    for (int i = 0; i < source->RowCount(); ++i) {
        if (source->Cell(0, i).isEmpty()) continue;
        for (vcl::TStringGrid* g : {Form47->StringGrid7, sheet.painted}) {
            g->SetCell(0, i, QString());
            g->SetCell(1, i, QString());
        }
        sheet.sheet->SetTextRC(i + 1, 1, QString());
    }
    Form47->StringGrid7->SetTopRow(0);
    sheet.painted->SetTopRow(0);
    SelectedUnitCount = SelectionListCount = SelectionRowCount = 0;
    MapDrawState = 4;
    SelectionTotalsDone = 1;
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(false);
    form.Mostratabeladosmunicpiosselecionados1->SetEnabled(false);
    SelectionPainted = 0;
    Form7->Panel15->SetVisible(false);
    Form7->MapLT1->SetExtent(Form7->MapLT1->FullExtent());
    vcl::ShowMessage(QStringLiteral("Arquivo não corresponde a malha digital visualizada"));
}

} // namespace census
