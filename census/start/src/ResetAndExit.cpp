// "Seleciona Arquivo", the Brazil map and the exit: the reset that throws
// the current consultation away and starts over with the municipal base, the
// reset to the Brazil map with the variable list, and the exit that runs the
// first, removes the program's working copies, puts the data folders
// back, closes the globe viewers the program started and ends the program.
#include "start/ResetAndExit.h"

#include "common/Commands.h"
#include "common/DataFolderGuard.h"
#include "common/FolderMaintenance.h"
#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "common/Waits.h"
#include "common/WorkingCopies.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTools.h"
#include "shell/Unit10.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "layers/Unit33.h"
#include "selection/Unit12.h"
#include "selection/Unit47.h"
#include "variables/VariableWindow.h"
#include "shell/Unit7.h"
#include "shell/faixas.h"
#include "panels/Unit29.h"
#include "chooser/Unit11.h"
#include "profile/Profile.h"
#include "panels/Unit18.h"
#include "chooser/variavel.h"

#include <vcl/forms.h>
#include <vcl/grids.h>

#include <exception>

namespace census {

namespace {

// The map window's colour while no table is painted.
constexpr maplt::TColor kResetMapColour = 0x808080;

// The commands a fresh start offers, and those that need a painted map or a
// chosen layer.
const char* const kEnabledAfterReset[] = {
    "SpeedButton5",  "SpeedButton6",  "SpeedButton9",  "SpeedButton10", "SpeedButton17",
    "SpeedButton31", "SpeedButton33", "SpeedButton34", "SpeedButton45",
};
const char* const kEnabledMenuItemsAfterReset[] = {
    "N5",
    "Calculadistncia1",
    "Imprimemapa1",
    "Gravamapa1",
    "Visualizamapadosetorcensitriourbano1",
    "Descriodosetorurbano1",
    "Perfildomunicpio1",
};
const char* const kDisabledAfterReset[] = {
    "IdentifyBtn",   "SpeedButton2",  "SpeedButton3",  "SpeedButton12",
    "SpeedButton16", "SpeedButton20", "SpeedButton24", "SpeedButton27",
};
const char* const kDisabledMenuItemsAfterReset[] = {
    "Legendadascamadas1",
    "Cartogramaporcamadas1",
    "Selecionanovacor1",
    "Faixas1",
    "Estatsticas1",
    "Mostratabelademunicpios1",
    "Mostratabeladosmunicpiosselecionados1",
    "Informaodotemselecionada1",
    "Seleodetensgeogrficoporunidadesgeogrfica2",
    "TodosMesorregiesdedeterminadasUnidadesdaFederao1",
    "N31",
    "Novasfaixais1",
    "Faixa1",
    "Valorunitrio1",
};

void setCommandStates()
{
    for (const char* name : kEnabledAfterReset)
        ToolbarNamedButton(QString::fromLatin1(name))->SetEnabled(true);
    for (const char* name : kDisabledAfterReset)
        ToolbarNamedButton(QString::fromLatin1(name))->SetEnabled(false);
    for (const char* name : kEnabledMenuItemsAfterReset)
        ToolbarItem(QString::fromLatin1(name))->SetEnabled(true);
    for (const char* name : kDisabledMenuItemsAfterReset)
        ToolbarItem(QString::fromLatin1(name))->SetEnabled(false);
}

// Columns 0 and 1 of every row emptied, row 0 current.
void emptySelectionGrid(vcl::TStringGrid* grid)
{
    if (!grid) return;
    for (int r = 0; r < grid->RowCount(); ++r) {
        grid->SetCell(0, r, QString());
        grid->SetCell(1, r, QString());
    }
    grid->SetRow(0);
    grid->SetTopRow(0);
}

void hideAuxiliaryWindows()
{
    HideProfileWindows();
    for (vcl::TForm* f : {static_cast<vcl::TForm*>(Form47), static_cast<vcl::TForm*>(Form10),
                          static_cast<vcl::TForm*>(Form33), static_cast<vcl::TForm*>(Form32),
                          static_cast<vcl::TForm*>(Form28)})
        HideIfShown(f);
    ShowCategoryLegend(false);
    HideVariableQuery();
}

// What the exit leaves of this run: no working copy, no viewer it started.
void removeRunsCopiesAndViewers()
{
    // Every copy this run made goes with it, whatever folder it is in.
    DeleteAllWorkingCopies();
    // Only the viewers this program started are closed.
    CloseRunningViewer();
}

} // namespace

void SpeedButton1Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("pasta"))) return;
    // The working copies of the current layer, when the program made them.
    DeleteLayerCopies(AppDir, BaseFileName, false);
    Form7->MapLT1->BackColor = kResetMapColour;
    IdentifyLayerChosen = 0;
    CoordinateLayerActive = 0;

    // The data chooser starts again in the home folder with its own mask.
    ChangeFolder(HomeDir);
    ResetDataChooser(HomeDir);
    if (auto layer = Form7->MapLT1->Layers.Item(BaseFileName)) layer->labelfield.clear();
    ZoomLevel = 0.0;
    ToponymsOn = 0;
    ListsLoaded = 0;
    ChangeFolder(HomeDir);
    SelectionPainted = 0;
    // The application folder follows the home folder (never cut).
    AppDir = HomeDir;
    DataDir = AppDir;

    hideAuxiliaryWindows();
    for (vcl::TListBox* l : {Form28->ListBox1, Form28->ListBox2, Form28->ListBox3, Form28->ListBox4})
        l->Clear();
    InsertedLayerColors.clear();
    Form32->ListBox1->Clear();
    InsertedLayerCount = 0;
    ThemeLayerShown = 0;
    ClassCount = 5;
    RangesFromTrea = 0;
    ResetRangesWindow();
    UserRangesOn = 0;
    HintsEnabled = 1;

    SetMunicipalDefaults(false);
    Form32->ListBox1->Items()->Add(InFolder(AppDir, BaseFileName + QStringLiteral(".shp")));
    if (auto* subdistricts =
            dynamic_cast<vcl::TMenuItem*>(form.FindComponent(QStringLiteral("UnidadesdaFederao1"))))
        subdistricts->SetEnabled(true);
    ResetPaintAndSelection();
    SelectedUnitCount = 0;
    emptySelectionGrid(SelectionSheet().painted);
    emptySelectionGrid(Form47->StringGrid7);
    setCommandStates();
    VariableTypeFlag = QStringLiteral(" ");
    for (vcl::TPanel* p : {Form3->Panel1, Form3->Panel2, Form3->Panel4, Form3->Panel5, Form3->Panel6})
        p->SetVisible(false);
    Form7->MapLT1->SetMousePointer(vcl::crDefault);

    // The map shows the municipal base only.
    for (int i = Form7->MapLT1->Layers.Count() - 1; i >= 0; --i) Form7->MapLT1->Layers.Remove(i);
    MapDrawState = 1;
    Form7->AddBaseLayer(InFolder(AppDir, BaseDbfName));
    ShowDataChooser();
    Form7->Panel12->SetVisible(false);
    if (!Form7->Visible()) Form7->Show();
}

void SpeedButton43Click(TForm1& form, vcl::TObject* Sender)
{
    SpeedButton1Click(form, Sender);
    // The municipal base's copies in the (new) application folder.
    DeleteLayerCopies(AppDir, BaseFileName, true);
    RestoreSubareaFolder();
    MigrateSynopsis2010();
}

void ExitProgram(TForm1& form, vcl::TObject* Sender)
{
    // The exit always cleans up: an armed context help does not stop it.
    ContextHelpMode = 0;
    // The reset and the folders put back need the data folder: without it
    // they are left, and a failure of theirs is said; the program ends all
    // the same, with what can still be cleaned.
    if (!FindMissingFolder(WorkingCopyRoot(), QString())) {
        try {
            SpeedButton43Click(form, Sender);
        } catch (const std::exception& e) {
            vcl::Application->HandleException(e);
        }
    }
    removeRunsCopiesAndViewers();
    vcl::Application->Terminate();
}

void ExitCleanUpWithoutWindows()
{
    // Ended before the start knew its folder, no data folder is touched.
    if (!AppDir.isEmpty()) {
        RestoreSubareaFolder();
        MigrateSynopsis2010();
    }
    removeRunsCopiesAndViewers();
}

void Sadai1Click(TForm1& form, vcl::TObject* Sender)
{
    ExitInProgress = 1.0;
    ExitProgram(form, Sender);
}

void ToolbarFormClose(TForm1& form, vcl::TObject* Sender, vcl::TCloseAction&)
{
    // Back to the start menu: the window closes and the program goes on.
    if (ReturningToStart != 0) return;
    ExitProgram(form, Sender);
}

void SpeedButton8Click(TForm1& form, vcl::TObject* Sender)
{
    DataDir = StartDir;
    ChangeFolder(DataDir);
    HintsEnabled = 1;
    ThemeTableOpen = ListsLoaded = 0;
    SetMunicipalDefaults(false);
    ThemeLayerShown = ToponymsOn = IndicatorColumn = MapPainted = SelectionActive = SelectedUnitCount = 0;
    ChosenCategoryCount = VariableSource = VariableWindowMode = InsertedLayerCount = 0;
    ShowCategoryLegend(false);
    if (Form10->Visible()) Form10->Hide();
    for (vcl::TListBox* l : {Form28->ListBox2, Form28->ListBox1, Form28->ListBox3, Form28->ListBox4})
        l->Clear();
    InsertedLayerColors.clear();
    Form32->ListBox1->Clear();
    ShowDataChooser();
    IndicatorColumn = 0;
    HideVariableWindow();
    DisableMapCommandsEnableChooser();
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    form.Legendadascamadas1->SetEnabled(false);
    for (const char* name : {"N31", "Novasfaixais1", "Faixa1", "Valorunitrio1"})
        ToolbarItem(QString::fromLatin1(name))->SetEnabled(false);
    Form7->Panel2->SetVisible(false);
    Form7->Panel12->SetVisible(false);
    HideDistanceReadout();
    VariableTypeFlag = QStringLiteral(" ");
    vcl::Screen->SetCursor(vcl::crHourGlass);
    for (int i = Form7->MapLT1->Layers.Count() - 1; i >= 0; --i) Form7->MapLT1->Layers.Remove(i);
    SetMunicipalDefaults(false);
    ThemeLayerShown = 0;
    Form32->ListBox1->Items()->Add(InFolder(DataDir, BaseFileName + QStringLiteral(".shp")));
    MapDrawState = 1;
    Form7->AddBaseLayer(InFolder(AppDir, BaseDbfName));
    ShowVariableList(Sender);
    vcl::Screen->SetCursor(vcl::crDefault);
}

} // namespace census
