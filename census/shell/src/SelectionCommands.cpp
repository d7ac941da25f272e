// The selection commands of the toolbar window: selection by name and on
// the map, the group entries, reading a selection file back (with or
// without marking its items), clearing the selection, the code-key entry
// and the selection table shown.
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
#include "shell/Unit47.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"

#include <f1book/files.h>
#include <f1book/tf1book.h>
#include <vcl/dialogs.h>
#include <win/files.h>

namespace census {

namespace {

// The texts go and the view returns to the first row, but no row count is set here, so loops that
// run to RowCount() test each row for an empty text.
void emptyList(vcl::TStringGrid* g)
{
    g->ClearCells();
    g->SetTopRow(0);
}

// Grows a grid and never shrinks it: a grid of 50 rows asked for 11 keeps its 50.
void growTo(vcl::TStringGrid* g, int rows)
{
    if (g->RowCount() < rows) g->SetRowCount(rows);
}

void hideIfShown(vcl::TForm* f)
{
    if (f && f->Visible()) f->Hide();
}

// The menu item and the toolbar button lead to the same table, so they are enabled and disabled
// together.
void selectionTableCommands(bool enabled)
{
    Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(enabled);
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(enabled);
}

// The selection tool's start: the selected-items window and the selection
// cursor on both maps; in help mode its topic only.
bool startMapSelection()
{
    // One click uses up the armed help. The false result makes the caller stop before it shows the
    // selection window or sets the cross cursor.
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
    vcl::TOpenDialog* dialog = Commands().selectionSheet().openDialog;
    dialog->FileName = QStringLiteral("*.xls");
    dialog->Filter = QStringLiteral("All files(*.xls)|*.xls");
    // The file name is handed over only on true. After a successful read the callers make DataDir
    // current again themselves, so the reset here serves the cancelled case.
    if (!dialog->Execute()) {
        win::SetCurrentDir(DataDir);
        return false;
    }
    file = dialog->FileName;
    return true;
}

void showMapSelection()
{
    Form47->Show();
    SetMapCursors(vcl::crCross);
}

} // namespace

// Items and the two file buttons are looked up by component name, and a name that is absent or
// belongs to another kind of component is skipped. The menu can therefore be bound even when it
// holds just some of these entries.
void TForm1::BindSelectionMenu()
{
    struct Binding {
        const char* item;
        void (TForm1::*click)(vcl::TObject*);
    };
    const Binding bindings[] = {
        {"Seleopelonome1", &TForm1::Seleopelonome1Click},
        {"Seleopelomapa1", &TForm1::Seleopelomapa2Click},
        {"TodosMesorregies1", &TForm1::TodosMesorregiesdedeterminadasUnidadesdaFederao2Click},
        {"TodosMicrorregies1", &TForm1::TodosMicrorregiesdedeterminadasUnidadesdaFederao1Click},
        {"TodosMunicpios1", &TForm1::TodosMunicpiosdedeterminadasUnidadesdaFederao1Click},
        {"TodosMicrorregies2", &TForm1::TodosMicrorregiesdedeterminadasMesorrgies1Click},
        {"TodosMunicpios2", &TForm1::TodosMunicpiosdedeterminadasMesorrgies1Click},
        {"TodosMunicpios3", &TForm1::TodosMunicpiosdedeterminadasMesorrgies2Click},
        {"TodosMunicpios4", &TForm1::TodosMunicpiosdaRMcomentornosagregadoseRIDE1Click},
        {"Gerandoplanilha1", &TForm1::SpeedButton36Click},
        {"Gerandoplanilhaeinserindo1", &TForm1::SpeedButton39Click},
        {"Limpaseleodeunidadesgeogrficas1", &TForm1::Limpaseleo1Click},
        {"Distrito1", &TForm1::Distrito1Click},
    };
    for (const Binding& b : bindings) {
        auto* item = dynamic_cast<vcl::TMenuItem*>(FindComponent(QString::fromLatin1(b.item)));
        if (!item) continue;
        // The member pointer is captured by value because the handler outlives the local table it
        // came from.
        const auto click = b.click;
        item->OnClick = [this, click](vcl::TObject* s) { (this->*click)(s); };
    }
    for (const auto& [button, click] :
         {std::pair{ToolbarButton::ItemsSheet, &TForm1::SpeedButton12Click},
          std::pair{ToolbarButton::MapSelection, &TForm1::SpeedButton38Click}}) {
        const auto handler = click;
        SpeedButtons[button]->OnClick = [this, handler](vcl::TObject* s) { (this->*handler)(s); };
    }
    for (const char* name : {"SpeedButton36", "SpeedButton39"}) {
        auto* b = dynamic_cast<vcl::TSpeedButton*>(FindComponent(QString::fromLatin1(name)));
        if (!b) continue;
        // The names are compared as text, since comparing two char pointers would compare
        // addresses. The result is fixed at binding time, so the handler needs no look at its
        // sender.
        const bool withLayer = QLatin1String(name) == QLatin1String("SpeedButton39");
        b->OnClick = [this, withLayer](vcl::TObject* s) {
            withLayer ? SpeedButton39Click(s) : SpeedButton36Click(s);
        };
    }
}

void TForm1::Seleopelonome1Click(vcl::TObject*)
{
    Commands().clearGroupChoice();
    hideIfShown(Form47);
    const SelectionSheetParts sheet = Commands().selectionSheet();
    // The names are loaded again only when the base differs from the one they were last read for.
    // Reopening the window on the same base keeps the lists and counts as they were.
    // NameListSource is set last, so a load that throws is tried again at the next click.
    if (BaseDbfName != NameListSource) {
        Form9->LoadNameList();
        Commands().loadSelectionNames();
        emptyList(sheet.painted);
        emptyList(Form47->StringGrid7);
        SelectedUnitCount = 0;
        SelectionRowCount = 0;
        NameListSource = BaseDbfName;
    }
    sheet.form->Show();
}

void TForm1::Seleopelomapa2Click(vcl::TObject*)
{
    // The command can also come from the menu, so the map selection button is pressed down here to
    // match.
    toolbarButton(ToolbarButton::MapSelection)->SetDown(true);
    Commands().clearGroupChoice();
    const SelectionSheetParts sheet = Commands().selectionSheet();
    hideIfShown(sheet.form);
    // In help mode the method ends before the painted list is emptied, so asking for help costs no
    // selected items.
    if (!startMapSelection()) return;
    emptyList(sheet.painted);
    showMapSelection();
}

// Unlike Seleopelomapa2Click, the button keeps the group choice and the painted list, so a map
// selection already begun can be continued.
void TForm1::SpeedButton38Click(vcl::TObject*)
{
    if (startMapSelection()) showMapSelection();
}

// Reads the file into the scratch sheet and takes the codes from its column 1, trimmed. On a
// failed read the message is shown, false is returned and `codes` stays untouched.
bool TForm1::readSelectionFile(const QString& file, QStringList& codes)
{
    const SelectionSheetParts sheet = Commands().selectionSheet();
    sheet.sheet->SetShowVScrollBar(1);
    // Emptied before the read so that no cell of an earlier file can be taken for a code of this
    // one.
    sheet.sheet->ClearAll();
    sheet.sheet->FileName = file;
    // After a successful read the hourglass stays on for the work that follows. SpeedButton36Click
    // puts the cursor back at its end, and ResetUnmatchedSelection does so at its start.
    vcl::Screen->SetCursor(vcl::crHourGlass);
    try {
        sheet.sheet->Read(SheetFileType);
    } catch (const std::exception& e) {
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    const f1book::TF1Book* book = sheet.sheet;
    codes = SelectionFileCodes(book->LastRow(), [book](int r) { return book->TextRC(r, 1).trimmed(); });
    if (SelectedUnitCount < 0) SelectedUnitCount = 0;
    return true;
}

// Puts the same codes in the same rows of both lists, which the clearing methods rely on when they
// match list rows to sheet rows.
void TForm1::listSelectionCodes(const QStringList& codes)
{
    const SelectionSheetParts sheet = Commands().selectionSheet();
    // Rows of an earlier selection after the codes are emptied.
    for (vcl::TStringGrid* g : {Form47->StringGrid7, sheet.painted}) {
        g->ClearCells();
        // One row more than the codes: 10 codes fill rows 0 to 9 and leave at least row 10 blank.
        growTo(g, int(codes.size()) + 1);
    }
    for (int k = 0; k < codes.size(); ++k)
        for (vcl::TStringGrid* g : {Form47->StringGrid7, sheet.painted}) {
            // Column 0 decides whether a row counts as listed when the selection is cleared.
            // Column 1 gets the code too, as a file supplies no name.
            g->SetCell(0, k, codes[k]);
            g->SetCell(1, k, codes[k]);
        }
}

void TForm1::ResetUnmatchedSelection()
{
    vcl::Screen->SetCursor(vcl::crDefault);
    const SelectionSheetParts sheet = Commands().selectionSheet();
    for (int i = 0; i < sheet.painted->RowCount(); ++i) {
        // Grid rows count from 0 and sheet rows from 1, so grid row 4 clears sheet row 5. This has
        // to run before the list is emptied, because the list tells which sheet rows to clear.
        if (sheet.painted->Cell(0, i).isEmpty()) continue;
        sheet.sheet->SetTextRC(i + 1, 1, QString());
    }
    emptyList(sheet.painted);
    emptyList(Form47->StringGrid7);
    FoundFeatures.clear();
    SelectedUnitCount = SelectionListCount = SelectionRowCount = 0;
    MapDrawState = 4;
    SelectionTotalsDone = 1;
    SelectionPainted = 0;
    selectionTableCommands(false);
    Form7->Panel15->SetVisible(false);
    // Shown last, when the lists, counts and commands already agree with each other, because the
    // message box waits for the user.
    vcl::ShowMessage(QStringLiteral("Arquivo não corresponde a malha digital visualizada"));
}

void TForm1::SpeedButton36Click(vcl::TObject* Sender)
{
    if (MapPainted != 1) {
        vcl::ShowMessage(QStringLiteral("Opção disponível somente com cartograma pintado"));
        return;
    }
    SelectionFromKey = 1;
    hideIfShown(Form47);
    QString file;
    if (!chooseSelectionFile(file)) return;
    QStringList codes;
    if (!readSelectionFile(file, codes)) return;
    listSelectionCodes(codes);
    const int k = int(codes.size());
    // A file with 12 codes sets this pair of counts to 12, and GroupRowCount and
    // SavedSelectionCount below as well.
    SelectionListCount = SelectedUnitCount = k;
    win::SetCurrentDir(DataDir);
    MapDrawState = 3;
    SelectionActive = 1;
    GroupRowCount = k;
    SavedSelectionCount = k;
    // A file without codes is treated as one that does not belong to the map. The reset then
    // replaces the draw state 3 set above with 4.
    if (k == 0) {
        ResetUnmatchedSelection();
        return;
    }
    Commands().selectionTable(Sender);
    vcl::Screen->SetCursor(vcl::crDefault);
}

void TForm1::SpeedButton39Click(vcl::TObject* Sender)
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
    // Must come before the codes are listed: it empties both lists, zeroes the counts and draws
    // the map again, and would wipe the new codes if it ran later.
    Limpaseleo1Click(Sender);
    hideIfShown(Form47);
    QStringList codes;
    if (!readSelectionFile(file, codes)) return;
    listSelectionCodes(codes);
    // Set only when there is something to mark; an empty file goes on to ResetUnmatchedSelection,
    // which puts it at 0.
    if (!codes.isEmpty()) SelectionPainted = 1;
    const int k = int(codes.size());
    SelectionListCount = SelectedUnitCount = k;
    win::SetCurrentDir(DataDir);
    MapDrawState = 3;
    if (k == 0) {
        ResetUnmatchedSelection();
        return;
    }
    Commands().paintSelection(Sender);
}

// Serves as a menu command and also as the first step of SpeedButton39Click and OpenGroupEntry,
// which both start from an empty selection.
void TForm1::Limpaseleo1Click(vcl::TObject* Sender)
{
    Commands().clearGroupChoice();
    const SelectionSheetParts sheet = Commands().selectionSheet();
    hideIfShown(Form47);
    hideIfShown(sheet.form);
    // The scratch sheet's codes go with the rows of both lists.
    const int rows = std::max(sheet.painted->RowCount(), Form47->StringGrid7->RowCount());
    for (int i = 0; i < rows; ++i) {
        // The two lists may differ in length, so each is tested only within its own rows. With 5
        // and 8 rows, index 6 is looked up in the second list alone.
        const bool listed =
            (i < sheet.painted->RowCount() && !sheet.painted->Cell(0, i).isEmpty()) ||
            (i < Form47->StringGrid7->RowCount() && !Form47->StringGrid7->Cell(0, i).isEmpty());
        if (listed) sheet.sheet->SetTextRC(i + 1, 1, QString());
    }
    emptyList(sheet.painted);
    emptyList(Form47->StringGrid7);
    FoundFeatures.clear();
    SelectionPainted = 0;
    SelectedUnitCount = SelectionListCount = SelectionRowCount = 0;
    SelectedItemCount = 0;
    SelectionTotalsDone = 1;
    selectionTableCommands(false);
    // The map drawn again without the selection.
    if (MapPainted == 1 && CategoryMapPainted == 0) {
        Commands().selectVariable(Sender);
    } else if (BaseFileName == QLatin1String("ini_municipio")) {
        Commands().variableWindowBack(Sender);
    } else {
        maplt::TMapLT* map = Form7->MapLT1;
        // Removed from the last to the first, so the indexes still to come stay valid: three
        // layers go as 2, 1, 0.
        for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
        Form7->AddBaseLayer(InFolder(DataDir, BaseDbfName));
    }
    // Reset after the redraw, because the choice of redraw above depends on the old value.
    CategoryMapPainted = 0;
}

void TForm1::Distrito1Click(vcl::TObject*)
{
    SelectionKeyLength = 11;
    Commands().showKeyWindow();
}

void TForm1::SpeedButton12Click(vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("tabsel"))) return;
    if (Form10->Visible()) Form10->Close();
    Commands().closeRangesWindow();
    // A painted category map has its own table window, Form31; otherwise Form13 shows the selected
    // items.
    if (CategoryMapPainted == 1)
        Form31->Show();
    else
        Form13->Show();
}

// Goes straight to Form13, without the help test, the closing of other windows and the category
// choice made in SpeedButton12Click.
void TForm1::Mostratabeladosmunicpiosselecionados1Click(vcl::TObject*) { Form13->Show(); }

void TForm1::OpenGroupEntry(int level, vcl::TObject* Sender)
{
    // Refused before anything is cleared, so a level that does not suit the current GeoFileName
    // leaves the selection as it was.
    if (const std::optional<QString> refusal = GroupEntryRefusal(level, GeoFileName)) {
        vcl::ShowMessage(*refusal);
        return;
    }
    // The old selection goes first and the group window opens last, on an empty selection.
    Limpaseleo1Click(Sender);
    SpeedButton14Click(Sender);
    Commands().openGroupLevel(level);
}

// These seven handlers differ only in the level, 0 to 6, which follows the order of the entries in
// the menu. A new order of levels has to be matched in GroupEntryRefusal and openGroupLevel, which
// take the same number.
void TForm1::TodosMesorregiesdedeterminadasUnidadesdaFederao2Click(vcl::TObject* s) { OpenGroupEntry(0, s); }
void TForm1::TodosMicrorregiesdedeterminadasUnidadesdaFederao1Click(vcl::TObject* s) { OpenGroupEntry(1, s); }
void TForm1::TodosMunicpiosdedeterminadasUnidadesdaFederao1Click(vcl::TObject* s) { OpenGroupEntry(2, s); }
void TForm1::TodosMicrorregiesdedeterminadasMesorrgies1Click(vcl::TObject* s) { OpenGroupEntry(3, s); }
void TForm1::TodosMunicpiosdedeterminadasMesorrgies1Click(vcl::TObject* s) { OpenGroupEntry(4, s); }
// The menu table captions this item with Microrregiões, though its name differs from that of level
// 4 only in the last digit.
void TForm1::TodosMunicpiosdedeterminadasMesorrgies2Click(vcl::TObject* s) { OpenGroupEntry(5, s); }
void TForm1::TodosMunicpiosdaRMcomentornosagregadoseRIDE1Click(vcl::TObject* s) { OpenGroupEntry(6, s); }

} // namespace census
