#include "app/Program.h"

#include "catalogue/IND_IMP.h"
#include "catalogue/Unit67.h"
#include "catalogue/Unit11.h"
#include "selection/Unit12.h"
#include "selection/Unit36.h"
#include "catalogue/Unit51.h"
#include "catalogue/pasta.h"
#include "common/Commands.h"
#include "common/ThematicState.h"
#include "indicators/AggregatedLists.h"
#include "indicators/Grafico.h"
#include "indicators/indicador.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "indicators/variavel.h"
#include "maptools/SectorAndProfileTools.h"
#include "layers/Unit32.h"
#include "output/Unit17.h"
#include "profile/Profile.h"
#include "selection/Unit47.h"
#include "start/inicio.h"
#include "thematic/Unit14.h"
#include "thematic/Unit18.h"
#include "thematic/Unit29.h"
#include "thematic/Unit30.h"
#include "thematic/Unit57.h"
#include "thematic/ChosenVariable.h"
#include "variables/VariableWindow.h"
#include "variables/procura.h"

namespace census {

void InstallCommands()
{
    CommandTable& c = Commands();
    c.variableWindowBounds = VariableWindowBounds;
    c.setVariableUnits = SetVariableUnitLists;
    c.chosenListRow = ChosenListRow;
    c.variableUnit = VariableUnit;
    c.setVariableUnit = SetVariableUnit;
    c.restoreHintGridRow = RestoreHintGridRow;
    c.hideVariableWindow = HideVariableWindow;
    c.paintChosenVariable = PaintChosenVariable;
    c.paintCategoryMap = PaintCategoryMap;
    c.closeMapStatistics = [] {
        if (Form14->Visible()) Form14->Close();
        if (Form29->Visible()) Form29->Close();
    };
    c.categoryLines = [] {
        return (CategoryMapPainted == 1 ? Form30->ListBox1 : rea->ListBox3)->Items()->toStringList();
    };
    c.rangesWindowShown = [] { return Form18->Visible(); };
    c.closeRangesWindow = [] {
        if (Form18->Visible()) Form18->Close();
    };
    c.resetRangesWindow = [] {
        for (vcl::TEdit* e : {Form18->Edit1, Form18->Edit2, Form18->Edit4, Form18->Edit6, Form18->Edit8})
            e->SetReadOnly(true);
        if (Form18->Visible()) Form18->Hide();
    };
    c.firstUserRange = [] { return QStringList{Form18->Edit1->Text(), Form18->Edit2->Text()}; };
    c.showCategoryLegend = [](bool shown) {
        if (shown && !Form29->Visible()) Form29->Show();
        if (!shown && Form29->Visible()) Form29->Hide();
    };
    c.categoryFileLines = [] { return Form30->ListBox1->Items()->toStringList(); };
    c.categoryLegendControls = [] {
        return QList<vcl::TControl*>{Form29, Form29->Memo1, Form29->Edit1, Form29->Edit2};
    };
    c.categoryLegendPrintCaptions = [](bool printing) {
        if (printing)
            Form29->ShowPrintCaptions();
        else
            Form29->HidePrintCaptions();
    };
    c.showDataChooser = [] { Form11->Show(); };
    c.hideDataChooser = [] {
        if (Form11->Visible()) Form11->Hide();
    };
    c.refreshDataChooser = [] {
        Form11->Show();
        Form11->DirectoryListBox1Click(Form11);
        Form11->DirectoryListBox1Change(Form11);
    };
    c.indicatorSheet = [] { return find->F1Book1; };
    c.indicatorWindowBounds = [] {
        return vcl::Bounds(find->Left(), find->Top(), find->Width(), find->Height());
    };
    c.showIndicatorLegend = [] { fleg->Show(); };
    c.showStatisticsDialog = [] { formula1->Show(); };
    c.showIndicatorColumnChoice = [] { indimp->Show(); };
    c.chooseFirstIndicatorColumn = [] { indimp->RadioGroup2->SetItemIndex(0); };
    c.hideColumnDialogs = [] {
        for (vcl::TForm* dialog : {static_cast<vcl::TForm*>(formula1), static_cast<vcl::TForm*>(indimp)})
            if (dialog->Visible()) dialog->Hide();
    };
    c.showColumnStatistics = [](const QStringList& results, const QString& caption) {
        vcl::TPanel* const panels[] = {Form57->Panel1, Form57->Panel2, Form57->Panel3, Form57->Panel4,
                                       Form57->Panel5};
        for (int k = 0; k < 5; ++k) panels[k]->SetCaption(results.value(k));
        Form57->Memo1->Lines()->Clear();
        Form57->Memo1->Lines()->Add(caption);
        Form57->Show();
    };
    c.hideColumnStatistics = [] {
        if (Form57->Visible()) Form57->Hide();
    };
    c.showChart = [](const SelectionChart& chart) {
        FillChartWindow(*Fgrafico, chart);
        Fgrafico->ShowModal();
    };
    c.resetDataChooser = [](const QString& folder) {
        Form11->DirectoryListBox1->SetDirectory(folder);
        Form11->ListBox1->Clear();
        Form11->FilterComboBox1->SetFilter(QStringLiteral("All files(*.dbf)|*.dbf"));
    };
    c.startDataChooser = [](vcl::TObject* sender) { Form11->SpeedButton1Click(sender); };
    c.closeThemeQuery = [] { Form20->Close(); };
    c.showVariableQuery = [] { vari1->Show(); };
    c.hideVariableQuery = [] {
        if (vari1->Visible()) vari1->Hide();
    };
    c.importLists = [] {
        return LevelEntryLists{Form67->FileListBox1, Form67->ComboBox2, Form67->ComboBox3, Form67->ComboBox1};
    };
    c.runChooserFolderHandlers = [](vcl::TObject* sender) {
        Form11->DirectoryListBox1Click(sender);
        Form11->DirectoryListBox1Change(sender);
    };
    c.openImportWindow = [] {
        Form67->Edit1->SetText(QString());
        Form67->ShowModal();
    };
    c.showVariablePicture = [] {
        if (Form17) Form17->Show();
    };
    c.hideSelectedItems = [] {
        if (Form47 && Form47->Visible()) Form47->Hide();
    };
    c.identifyLayerIndex = [] { return Form32->ListBox1->ItemIndex(); };
    c.startMenu = []() -> vcl::TForm* { return Form5; };
    c.groupSelection = GroupSelection;
    c.clearSelectionSheet = ClearSelectionSheet;
    c.showMunicipalProfile = ShowMunicipalProfile;
    c.showLayerRecord = ShowLayerRecord;
    c.hideProfileWindows = HideProfileWindows;
    c.closeSectorWindows = CloseSectorWindows;
}

} // namespace census
