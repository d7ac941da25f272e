// The toolbar's menus and commands: the legend, sheet, colour and help
// buttons, the return to the start menu, the hint line of the strip, the
// original cursor and the search box on the map.
#include "shell/ToolbarTools.h"

#include "common/DataFolderGuard.h"
#include "common/Commands.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/ReadProblems.h"
#include "common/SharedState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"
#include "shell/tabela.h"

#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/path.h>

namespace census {

// Both hooks are optional and tested before use, so a hook that was never set is simply passed
// over. SpeedButton3Click runs the sweep ahead of its level check, so these windows go away even
// when the command is then refused.
void ProfileWindowSweep()
{
    if (Commands().selection.hideSelectedItems) Commands().selection.hideSelectedItems();
    if (Commands().profile.hideProfileWindows) Commands().profile.hideProfileWindows();
}

// An empty result means the command is allowed. The tests run in order and the unit count wins:
// (1, "Brasil") gives the single-unit text, (27, "Brasil") the Brasil text, and a count of 0 with
// another file name passes.
QString LevelRefusal(int unitCount, const QString& geoFileName)
{
    if (unitCount == 1)
        return QStringLiteral("Opção não disponível para arquivos com uma única unidade geográfica");
    if (geoFileName == QLatin1String("Brasil"))
        return QStringLiteral("Opção não disponível para o nível Brasil");
    if (geoFileName == QLatin1String("DistritoFederal"))
        return QStringLiteral("Opção não disponível para Distrito Federal");
    return {};
}

// True means the user has already seen the reason, so the caller must return at once without a
// message of its own.
bool RefusedForLevel()
{
    const QString message = LevelRefusal(UnitCount, GeoFileName);
    if (message.isEmpty()) return false;
    vcl::ShowMessage(message);
    return true;
}

// Menu entries and strip buttons take the same flag in one call, which keeps the two ways to a
// command in step. Form1's entries are filled in by its constructor, so this can run only after
// that.
void SetDataChooserEntries(bool enabled)
{
    Form1->Visualizamapadosetorcensitriourbano1->SetEnabled(enabled);
    Form1->Descriodosetorurbano1->SetEnabled(enabled);
    for (ToolbarButton b : {ToolbarButton::SectorMap, ToolbarButton::GlobeViewer,
                            ToolbarButton::SectorDescription, ToolbarButton::Indicator})
        toolbarButton(b)->SetEnabled(enabled);
    Form1->Calculaindicador1->SetEnabled(enabled);
}

// Does nothing while the map window does not exist.
void SetMapCursor(int cursor)
{
    if (Form7) Form7->MapLT1->SetMousePointer(cursor);
}

void HideDistanceReadout()
{
    Form1->Edit8->SetVisible(false);
    Form1->Label11->SetVisible(false);
}

// Closes the commands that work on a map and opens the ones that choose data. Controls are found
// by their name as text, so renaming one in the tables means renaming it here too; the compiler
// will not notice a mismatch.
void DisableMapCommandsEnableChooser()
{
    for (const char* name :
         {"IdentifyBtn", "SpeedButton16", "SpeedButton3", "SpeedButton2", "SpeedButton24", "SpeedButton20"})
        ToolbarNamedButton(QString::fromLatin1(name))->SetEnabled(false);
    for (const char* name :
         {"Mostratabelademunicpios1", "Seleodetensgeogrficoporunidadesgeogrfica2",
          "TodosMesorregiesdedeterminadasUnidadesdaFederao1", "Estatsticas1", "Informaodotemselecionada1",
          "Cartogramaporcamadas1", "Selecionanovacor1", "Faixas1"})
        ToolbarItem(QString::fromLatin1(name))->SetEnabled(false);
    SetDataChooserEntries(true);
}

namespace {

void popUnder(vcl::TPopupMenu* menu, const vcl::TSpeedButton* b, int rows, int offset)
{
    // The point comes from the button's own Left and Top. With Left 100, Top 2, Height 25, rows 3
    // and offset -1 the menu opens at x 104, y 2 + 75 - 1 = 76. A null menu is ignored, but the
    // button must exist.
    if (menu) menu->Popup(b->Left() + 4, b->Top() + rows * b->Height() + offset);
}

// The sheet of the painted variable's units, or why its table cannot be
// read (another program cut it short), as the paint says it.
void ShowUnitsSheet()
{
    // An empty BaseDbfName skips the test and counts as no problem, so the sheet opens.
    const QString why = BaseDbfName.isEmpty() ? QString() : TableReadProblem(DataDir, BaseDbfName);
    if (!why.isEmpty()) {
        vcl::Screen->SetCursor(vcl::crDefault);
        ShowCommandFailure(vcl::Exception(why));
        return;
    }
    Form4->Show();
}

} // namespace

// ---- Legend, sheets, colours and help ----------------------------------------------

void TForm1::SpeedButton2Click(vcl::TObject*)
{
    // Help is asked for before the level check, so it can be had even where the command itself is
    // refused.
    if (ContextHelp(QStringLiteral("mosleg"))) return;
    if (RefusedForLevel()) return;
    // Type "c" has a category legend in a panel; every other type uses the ranges legend window.
    if (MappedTypeFlag == QLatin1String("c"))
        Commands().panels.showCategoryLegend(true);
    else
        Form10->Show();
}

void TForm1::Cartogramaporcamadas1Click(vcl::TObject* Sender) { SpeedButton2Click(Sender); }

// Does not use RefusedForLevel: Brasil has its own wording here, and a file with a single unit is
// let through to the sheet. The legend is closed and the cursor reset before the level tests, so
// both happen even on a refusal, while the ranges window is closed only when the sheet is about to
// open.
void TForm1::SpeedButton16Click(vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("tabcar"))) return;
    if (Form10->Visible()) Form10->Close();
    SetMapCursor(vcl::crDefault);
    if (GeoFileName == QLatin1String("Brasil")) {
        vcl::ShowMessage(QStringLiteral("Informação não disponível para Brasil"));
        return;
    }
    if (GeoFileName == QLatin1String("DistritoFederal")) {
        vcl::ShowMessage(QStringLiteral("Opção não disponível para Distrito Federal"));
        return;
    }
    Commands().panels.closeRangesWindow();
    ShowUnitsSheet();
}

void TForm1::Mostratabelademunicpios1Click(vcl::TObject*) { ShowUnitsSheet(); }

void TForm1::SpeedButton3Click(vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("esccores"))) return;
    ProfileWindowSweep();
    SetMapCursor(vcl::crDefault);
    if (RefusedForLevel()) return;
    if (VariableTypeFlag == QLatin1String("s")) {
        vcl::ShowMessage(QStringLiteral("Cartograma Impossível"));
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    // A missing PopupMenu1, or a component of another type, makes the cast null, and popUnder then
    // opens nothing.
    popUnder(dynamic_cast<vcl::TPopupMenu*>(FindComponent(QStringLiteral("PopupMenu1"))),
             toolbarButton(ToolbarButton::NewColour), 3, -1);
}

void TForm1::SpeedButton3MouseDown(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {}
void TForm1::Cor1Click(vcl::TObject*) {}
void TForm1::azul1Click(vcl::TObject*) {}
void TForm1::Verde1Click(vcl::TObject*) {}
void TForm1::Lilas1Click(vcl::TObject*) {}

void TForm1::SpeedButton21Click(vcl::TObject*)
{
    popUnder(PopupMenu7, toolbarButton(ToolbarButton::HelpMenu), 5, -10);
}

// ---- Start menu, minimise --------------------------------------------

void TForm1::SpeedButton22Click(vcl::TObject* Sender)
{
    ReturningToStart = 1;
    DisableMapCommandsEnableChooser();
    Retornatelainicial1Click(Sender);
}

void TForm1::Retornatelainicial1Click(vcl::TObject*)
{
    // Set before Close(), so a close handler that runs inside it already finds the flag. The start
    // menu is shown last, once the other windows are out of the way.
    ReturningToStart = 1;
    Close();
    Form7->Hide();
    Commands().variables.hideVariableWindow();
    Commands().chooser.hideDataChooser();
    if (Form9->Visible()) Form9->Hide();
    Commands().start.startMenu()->Show();
}

void TForm1::SpeedButton32Click(vcl::TObject*)
{
    SectorToolUsed = 1;
    vcl::Application->Minimize();
}

void TForm1::Cartogramaporvarivel1Click(vcl::TObject* Sender)
{
    vcl::TSpeedButton* b = toolbarButton(ToolbarButton::SelectFile);
    // Runs whatever handler the button holds at this moment, so the menu entry follows the button
    // if its handler is replaced.
    if (b->OnClick) b->OnClick(Sender);
}

void TForm1::Municpios1Click(vcl::TObject*) {}
void TForm1::UnidadesdaFederao1Click(vcl::TObject*) {}

// ---- Hint line ------------------------------------------------------------------------

void TForm1::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    // These windows may not exist yet when the pointer first crosses the toolbar, hence the tests.
    if (Form58) Form58->Hide();
    if (Form60) Form60->Hide();
    if (Form7) Form7->Panel3->SetCaption(QString());
    Edit4->SetText(QString());
    Edit5->SetText(QString());
    Label11->SetVisible(false);
}

void TForm1::MapToolbarMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y)
{
    FormMouseMove(Sender, Shift, X, Y);
}

void TForm1::ShowHintText(const QString& text)
{
    if (Form7) Form7->Panel3->SetCaption(text);
}

// ---- Original cursor and the search box on the map ---------------------------------------

void TForm1::SpeedButton28Click(vcl::TObject*)
{
    // A default screen cursor lets each control show its own, so the map's cursor has to be reset
    // separately.
    PanBtn->SetDown(false);
    if (Form7) Form7->MapLT1->SetCursor(vcl::crDefault);
    vcl::Screen->SetCursor(vcl::crDefault);
    ContextHelpMode = 0;
}

void TForm1::Edit1KeyPress(vcl::TObject*, char16_t& Key)
{
    if (Key != u'\r') return;
    const QString text = Edit1->Text();
    // The base layer is on the visible map; the value is matched as it is,
    // so names with an apostrophe are found too.
    auto layer = Form7 ? Form7->MapLT1->Layers.Item(BaseFileName) : nullptr;
    // The text was copied first because the search and the failure message still need it; the box
    // is emptied even when there is no layer to search.
    Edit1->SetText(QString());
    if (!layer) return;
    layer->labelfield = QStringLiteral("name1_");
    layer->labelheight = 0.03;
    maplt::Recordset found;
    try {
        found = layer->FindValue(QStringLiteral("name1_"), text);
    } catch (const std::exception&) {
        // A layer without the name field finds nothing.
    }
    if (found.IsEmpty()) {
        vcl::ShowMessage(QStringLiteral("'") + text + QStringLiteral("' não achou. Tente outra vez."));
        return;
    }
    // The new half-width is the full width found, so the view is twice the size around the same
    // centre. Left 10 and Right 14 give centre 12 and w 4, hence 8 to 16. Top is taken as the
    // larger y.
    maplt::Rectangle r = found.Extent();
    const double cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    const double w = (r.Right - r.Left), h = (r.Top - r.Bottom);
    r.Left = cx - w;
    r.Right = cx + w;
    r.Top = cy + h;
    r.Bottom = cy - h;
    Form7->MapLT1->SetExtent(r);
    Form7->MapLT1->Refresh();
    // Flashing follows the redraw, so it happens at the new extent; each feature that matched is
    // flashed, not just the first.
    for (const maplt::Feature& f : found.features()) Form7->MapLT1->FlashShape(f, 3);
}

} // namespace census
