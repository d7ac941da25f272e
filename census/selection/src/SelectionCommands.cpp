// The selection commands of the toolbar window: selection by name and on
// the map, the group entries, reading a selection file back (with or
// without marking its items), clearing the selection, the code-key entry
// and the selection table shown.
#include "selection/SelectionCommands.h"

#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/GroupSelection.h"
#include "common/SelectionTable.h"
#include "common/SharedState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "shell/Unit6.h"
#include "shell/Unit13.h"
#include "shell/Unit31.h"
#include "selection/Unit12.h"
#include "selection/Unit36.h"
#include "selection/Unit47.h"
#include "selection/Unit50.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"
#include "selection/ToolbarSelection.h"
#include "variables/VariableWindow.h"
#include "panels/Unit18.h"
#include "selection/SelectionClearing.h"
#include "selection/SelectionSteps.h"
#include "selection/SelectionLists.h"

#include <f1book/files.h>
#include <f1book/tf1book.h>
#include <vcl/dialogs.h>
#include <win/files.h>

namespace census {

namespace {

void growTo(vcl::TStringGrid* g, int rows)
{
    if (g->RowCount() < rows) g->SetRowCount(rows);
}

// The selection tool's start: the selected-items window and the selection
// cursor on both maps; in help mode its topic only.
bool startMapSelection()
{
    // Help mode lasts for one click: the flag and the cursor go back before the topic opens, and
    // false tells the caller to start nothing.
    if (ContextHelpMode == 1) {
        ContextHelpMode = 0;
        vcl::Screen->SetCursor(vcl::crDefault);
        OpenHelpFromAppDir(QStringLiteral("infsel"));
        return false;
    }
    return true;
}

// The open dialog of a selection file; cancelled, the data folder is
// current again.
bool chooseSelectionFile(QString& file)
{
    vcl::TOpenDialog* dialog = SelectionSheet().openDialog;
    dialog->FileName = QStringLiteral("*.xls");
    dialog->Filter = QStringLiteral("All files(*.xls)|*.xls");
    if (!dialog->Execute()) {
        win::SetCurrentDir(DataDir);
        return false;
    }
    // `file` is set only here, on success. The current folder is left as it stands, and the
    // commands that call this go back to DataDir once the codes are listed.
    file = dialog->FileName;
    return true;
}

void showMapSelection()
{
    Form47->Show();
    SetMapCursors(vcl::crCross);
}

// A selection file's codes, read into the scratch sheet; false after the
// message when it cannot be read.
bool readSelectionFile(const QString& file, QStringList& codes)
{
    const SelectionSheetParts sheet = SelectionSheet();
    sheet.sheet->SetShowVScrollBar(1);
    sheet.sheet->ClearAll();
    sheet.sheet->FileName = file;
    vcl::Screen->SetCursor(vcl::crHourGlass);
    try {
        sheet.sheet->Read(SheetFileType);
    } catch (const std::exception& e) {
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    // On success the hourglass stays on for the caller's next steps. SelectionFileCodes gets the
    // last row and a reader of column 1, so it works on trimmed text without knowing the sheet.
    const f1book::TF1Book* book = sheet.sheet;
    codes = SelectionFileCodes(book->LastRow(), [book](int r) { return book->TextRC(r, 1).trimmed(); });
    if (SelectedUnitCount < 0) SelectedUnitCount = 0;
    return true;
}

// The read-back's codes written into both lists, code in both columns.
void listSelectionCodes(const QStringList& codes)
{
    const SelectionSheetParts sheet = SelectionSheet();
    // Rows of an earlier selection after the codes are emptied.
    for (vcl::TStringGrid* g : {Form47->StringGrid7, sheet.painted}) {
        g->ClearCells();
        // One row more than there are codes, so an empty row closes the list, which is how
        // FilledGridRows finds its end: 3 codes fill rows 0 to 2 and row 3 stays empty.
        growTo(g, int(codes.size()) + 1);
    }
    for (int k = 0; k < codes.size(); ++k)
        for (vcl::TStringGrid* g : {Form47->StringGrid7, sheet.painted}) {
            // The read gives codes without names, so the code also stands as the text. Column 0
            // must not stay empty, because the clearing functions take a row as used by its column
            // 0.
            g->SetCell(0, k, codes[k]);
            g->SetCell(1, k, codes[k]);
        }
}

// The group entry of `level`: refused levels change nothing.
void openGroupEntry(TForm1& form, int level, vcl::TObject* Sender)
{
    // An empty optional means the level is allowed; a refusal carries its message and leaves
    // before the selection in force is touched.
    if (const std::optional<QString> refusal = GroupEntryRefusal(level, GeoFileName)) {
        vcl::ShowMessage(*refusal);
        return;
    }
    // The order matters: ClearSelection puts the group level back to -1, so it has to run before
    // OpenGroupLevel sets the new one, or it would undo the choice.
    ClearSelection(Sender);
    SpeedButton14Click(form, Sender);
    OpenGroupLevel(level);
}

} // namespace

void Seleopelonome1Click(TForm1&, vcl::TObject*)
{
    Form36->ClearChoice();
    HideIfShown(Form47);
    const SelectionSheetParts sheet = SelectionSheet();
    // NameListSource holds the table the name lists were last filled from. With the same table
    // this block is skipped, and the items already chosen stay with their counts.
    if (BaseDbfName != NameListSource) {
        Form9->LoadNameList();
        form12->LoadNameList();
        EmptyGrid(sheet.painted);
        EmptyGrid(Form47->StringGrid7);
        SelectedUnitCount = 0;
        SelectionRowCount = 0;
        NameListSource = BaseDbfName;
    }
    sheet.form->Show();
}

void Seleopelomapa2Click(TForm1&, vcl::TObject*)
{
    toolbarButton(ToolbarButton::MapSelection)->SetDown(true);
    Form36->ClearChoice();
    const SelectionSheetParts sheet = SelectionSheet();
    HideIfShown(sheet.form);
    // In help mode the work ends here, with the group choice cleared and the selection sheet
    // hidden but the painted list still filled.
    if (!startMapSelection()) return;
    EmptyGrid(sheet.painted);
    showMapSelection();
}

void SpeedButton38Click(TForm1&, vcl::TObject*)
{
    // Unlike the menu's entry, the button leaves the group choice and the painted list as they
    // are.
    if (startMapSelection()) showMapSelection();
}

void SpeedButton36Click(TForm1&, vcl::TObject* Sender)
{
    if (MapPainted != 1) {
        vcl::ShowMessage(QStringLiteral("Opção disponível somente com cartograma pintado"));
        return;
    }
    SelectionFromKey = 1;
    HideIfShown(Form47);
    QString file;
    if (!chooseSelectionFile(file)) return;
    QStringList codes;
    if (!readSelectionFile(file, codes)) return;
    listSelectionCodes(codes);
    const int k = int(codes.size());
    SelectionListCount = SelectedUnitCount = k;
    win::SetCurrentDir(DataDir);
    MapDrawState = 3;
    SelectionActive = 1;
    GroupRowCount = k;
    SavedSelectionCount = k;
    // Without codes there is no table to build. ClearUnmatchedSelection zeroes the list and unit
    // counts set above and restores the cursor, so this exit does neither itself.
    if (k == 0) {
        ClearUnmatchedSelection();
        return;
    }
    // Runs the Table builder through its button's handler, without marking the items on the map;
    // SpeedButton39Click runs Paint instead.
    form12->SpeedButton3Click(Sender);
    vcl::Screen->SetCursor(vcl::crDefault);
}

void SpeedButton39Click(TForm1&, vcl::TObject* Sender)
{
    if (MapPainted != 1) {
        vcl::ShowMessage(QStringLiteral("Opção disponível somente com cartograma pintado"));
        return;
    }
    // Asked, and the file chosen, before the selection in force is cleared.
    if (vcl::MessageDlg(
            QStringLiteral("Este procedimento poderá durar alguns minutos para arquivo com mais de 50 "
                           "ítens geográficos  - Deseja continuar ? "),
            vcl::mtCustom, vcl::mbYes | vcl::mbNo) == vcl::mrNo)
        return;
    QString file;
    if (!chooseSelectionFile(file)) return;
    // Has to come before the read: it blanks codes in the scratch sheet and empties both lists,
    // which the next steps fill from the file.
    ClearSelection(Sender);
    HideIfShown(Form47);
    QStringList codes;
    if (!readSelectionFile(file, codes)) return;
    listSelectionCodes(codes);
    // Set after ClearSelection, which zeroes it, and only when there are codes to paint.
    if (!codes.isEmpty()) SelectionPainted = 1;
    const int k = int(codes.size());
    SelectionListCount = SelectedUnitCount = k;
    win::SetCurrentDir(DataDir);
    MapDrawState = 3;
    if (k == 0) {
        ClearUnmatchedSelection();
        return;
    }
    form12->SpeedButton1Click(Sender);
}

void Limpaseleo1Click(TForm1&, vcl::TObject* Sender) { ClearSelection(Sender); }

void Distrito1Click(TForm1&, vcl::TObject*)
{
    // Set before the window is shown, since its search takes the items whose code begins with a
    // key of this many characters.
    SelectionKeyLength = 11;
    Form50->Show();
}

// Goes through ShowSelectionTable, which chooses between the categories' table and the items'
// table and answers help mode; the menu entry below shows Form13 directly.
void SpeedButton12Click(TForm1&, vcl::TObject*) { ShowSelectionTable(); }

void Mostratabeladosmunicpiosselecionados1Click(TForm1&, vcl::TObject*) { Form13->Show(); }

void TodosMesorregiesdedeterminadasUnidadesdaFederao2Click(TForm1& form, vcl::TObject* s)
{
    openGroupEntry(form, kMesoregionsOfStates, s);
}
void TodosMicrorregiesdedeterminadasUnidadesdaFederao1Click(TForm1& form, vcl::TObject* s)
{
    openGroupEntry(form, kMicroregionsOfStates, s);
}
void TodosMunicpiosdedeterminadasUnidadesdaFederao1Click(TForm1& form, vcl::TObject* s)
{
    openGroupEntry(form, kMunicipalitiesOfStates, s);
}
void TodosMicrorregiesdedeterminadasMesorrgies1Click(TForm1& form, vcl::TObject* s)
{
    openGroupEntry(form, kMicroregionsOfMesoregions, s);
}
void TodosMunicpiosdedeterminadasMesorrgies1Click(TForm1& form, vcl::TObject* s)
{
    openGroupEntry(form, kMunicipalitiesOfMesoregions, s);
}
// Only the last digit of the name tells it from the entry above; this one is for groups of
// microregions, not mesoregions.
void TodosMunicpiosdedeterminadasMesorrgies2Click(TForm1& form, vcl::TObject* s)
{
    openGroupEntry(form, kMunicipalitiesOfMicroregions, s);
}
void TodosMunicpiosdaRMcomentornosagregadoseRIDE1Click(TForm1& form, vcl::TObject* s)
{
    openGroupEntry(form, kMunicipalitiesOfMetropolitanRegions, s);
}

void BuildSelectionMenu(TForm1& form)
{
    // A second run would add components with the same names to `form` and replace the menu already
    // bound.
    if (form.PopupMenu4) return;
    form.PopupMenu4 = new vcl::TPopupMenu(&form);
    form.PopupMenu4->Name = QStringLiteral("PopupMenu4");
    // One row of the menu table. Depth 0 goes straight into the pop-up and depth 1 under the last
    // depth 0 row before it, so the order of the rows builds the tree. A row without `click` gets
    // no handler.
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
    // parents[1] is null until a depth 0 row has been added, so the table must begin with one. Row
    // 1 goes into the pop-up and becomes parents[1], rows 2 and 3 go under it, and row 4 then
    // takes its place.
    for (const Entry& e : entries) {
        auto* i = new vcl::TMenuItem(&form);
        i->Name = QString::fromLatin1(e.name);
        i->SetCaption(QString::fromUtf8(e.caption));
        i->SetVisible(!e.hidden);
        parents[e.depth]->Add(i);
        if (e.depth == 0) parents[1] = i;
        // The lambda copies the function pointer, as the table is local and ends with this call,
        // but only refers to `form`, which has to outlive the items.
        if (e.click) i->OnClick = [&form, click = e.click](vcl::TObject* s) { click(form, s); };
    }
    // The level-group entries wait for a painted map.
    form.TodosMesorregiesdedeterminadasUnidadesdaFederao1 = static_cast<vcl::TMenuItem*>(
        form.FindComponent(QStringLiteral("TodosMesorregiesdedeterminadasUnidadesdaFederao1")));
    // Turning off the heading closes its whole submenu, so the entries under it are left enabled.
    // The name looked up is that of the fourth table row, and the two must be changed together.
    form.TodosMesorregiesdedeterminadasUnidadesdaFederao1->SetEnabled(false);
}

} // namespace census
