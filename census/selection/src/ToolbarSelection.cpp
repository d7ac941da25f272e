// Find an item by name and the selected items: the toolbar's entries
// ("Seleciona Unidade Geográfico", the multiple selections, the level-group
// selection) and the painting of the selected units on the map.
#include "selection/ToolbarSelection.h"

#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTools.h"
#include "shell/Unit10.h"
#include "shell/Unit6.h"
#include "shell/Unit32.h"
#include "shell/Unit47.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"
#include "selection/SelectionCommands.h"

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

void BuildSelectionMenu(TForm1& form)
{
    if (form.PopupMenu4) return;
    form.PopupMenu4 = new vcl::TPopupMenu(&form);
    form.PopupMenu4->Name = QStringLiteral("PopupMenu4");
    struct Entry {
        int depth;
        const char* name;
        const char* caption;
        bool hidden;
        void (*click)(TForm1&, vcl::TObject*);
    };
    // clang-format off
    const Entry entries[] = {
        {0, "Seleodetensgeogrficosisolados1", "Seleção de unidades geográficas isoladas", false, nullptr},
        {1, "Seleopelonome1", "Seleção pelo nome ", false, Seleopelonome1Click},
        {1, "Seleopelomapa1", "Seleção pelo mapa", false, Seleopelomapa2Click},
        {0, "TodosMesorregiesdedeterminadasUnidadesdaFederao1", "Seleção de unidades geográficas por um nível geográfico", false, nullptr},
        {1, "TodosMesorregies1", "Todos Mesorregiões de determinadas Unidades da Federação", false, TodosMesorregiesdedeterminadasUnidadesdaFederao2Click},
        {1, "TodosMicrorregies1", "Todos Microrregiões de determinadas Unidades da Federação", false, TodosMicrorregiesdedeterminadasUnidadesdaFederao1Click},
        {1, "TodosMunicpios1", "Todos Municípios de determinadas Unidades da Federação", false, TodosMunicpiosdedeterminadasUnidadesdaFederao1Click},
        {1, "TodosMicrorregies2", "Todos Microrregiões de determinadas Mesorregiões", false, TodosMicrorregiesdedeterminadasMesorrgies1Click},
        {1, "TodosMunicpios2", "Todos Municípios de determinadas Mesorregiões", false, TodosMunicpiosdedeterminadasMesorrgies1Click},
        {1, "TodosMunicpios3", "Todos Municípios de determinadas Microrregiões", false, TodosMunicpiosdedeterminadasMesorrgies2Click},
        {1, "TodosMunicpios4", "Todos Municípios de determinadas Regiões Metropolitanas", false, TodosMunicpiosdaRMcomentornosagregadoseRIDE1Click},
        {1, "TodosMunicpios5", "Todos Municípios da RM com entornos separados e RIDE", true, nullptr},
        {0, "Recuperaarquivodeunidadesgeogrficas1", "Recupera arquivo de unidades geográficas ", false, nullptr},
        {1, "Gerandoplanilha1", "Gerando planilha ", false, SpeedButton36Click},
        {1, "Gerandoplanilhaeinserindo1", "Gerando planilha e inserindo sua camada", false, SpeedButton39Click},
        {0, "Limpaseleodeunidadesgeogrficas1", "Limpa seleção de unidades geográficas ", false, Limpaseleo1Click},
        {0, "Seleoporsubtensgeogrficos1", "Seleçao por sub-ítens geográficos", true, nullptr},
        {1, "Distrito1", "Distrito", false, Distrito1Click},
        {1, "Subdistrito1", "Subdistrito", false, nullptr},
    };
    // clang-format on
    vcl::TMenuItem* parents[2] = {form.PopupMenu4->Items(), nullptr};
    for (const Entry& e : entries) {
        auto* i = new vcl::TMenuItem(&form);
        i->Name = QString::fromLatin1(e.name);
        i->SetCaption(QString::fromUtf8(e.caption));
        i->SetVisible(!e.hidden);
        parents[e.depth]->Add(i);
        if (e.depth == 0) parents[1] = i;
        if (e.click) i->OnClick = [&form, click = e.click](vcl::TObject* s) { click(form, s); };
    }
    // The level-group entries wait for a painted map.
    form.TodosMesorregiesdedeterminadasUnidadesdaFederao1 = static_cast<vcl::TMenuItem*>(
        form.FindComponent(QStringLiteral("TodosMesorregiesdedeterminadasUnidadesdaFederao1")));
    form.TodosMesorregiesdedeterminadasUnidadesdaFederao1->SetEnabled(false);
}

void SpeedButton4Click(TForm1&, vcl::TObject* Sender)
{
    if (ContextHelp(QStringLiteral("municipio"))) return;
    // Pending selections are painted first.
    if (Form47->Visible() && !Form47->StringGrid7->Cell(1, 0).isEmpty()) Form47->SpeedButton1Click(Sender);
    const SelectionSheetParts sheet = Commands().selectionSheet();
    if (sheet.form->Visible() && !sheet.painted->Cell(1, 0).isEmpty()) Commands().paintSelection(Sender);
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
        Commands().loadSelectionNames();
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
    Commands().clearGroupChoice();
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
    Commands().showGroupWindow();
}

void SpeedButton7Click(TForm1& form, vcl::TObject*)
{
    if (SelectionTotalsDone == 1) SelectionRowCount = 0;
    SelectedUnitCount = SelectionRowCount;
    vcl::Screen->SetCursor(vcl::crHourGlass);
    const SelectionSheetParts sheet = Commands().selectionSheet();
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
