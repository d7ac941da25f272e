/*
 * Window listing the selected geographic items, one per grid row, with the text in column 0 and
 * the code in column 1. Removing and painting both treat the list as running from row 0 down to
 * the first row with an empty text. The list can be shortened here, copied to the painted grid of
 * SelectionSheet() and drawn through form12, or saved as an .XLS file of codes. The two counters
 * it updates are shared state, and the grid itself is registered as the selected items list for as
 * long as the window exists.
 */
#include "selection/Unit47.h"
#include "common/DataFolderGuard.h"
#include "selection/SelectionLists.h"
#include "selection/Unit12.h"

#include "common/WriteProblems.h"
#include "common/FormSupport.h"
#include "common/SaveNames.h"
#include "common/SharedState.h"
#include "shell/ItemSheetWindow.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/LayerWindows.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"
#include "selection/SelectionSteps.h"

#include <f1book/files.h>
#include <f1book/tf1book.h>
#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/path.h>

namespace census {

TForm47* Form47 = nullptr;

namespace {

// Row count given to the grid, and also the upper limit on the rows copied for painting.
constexpr int kSelectionRows = 12000;
// Last row and column of the block blanked before a save.
constexpr int kSheetRows = 16384;
constexpr int kSheetCols = 256;

} // namespace

QString SelectionSaveName(const QString& chosen) { return NameWithExtension(chosen, QStringLiteral("XLS")); }

bool HasOtherExtensionThanXls(const QString& chosen)
{
    return HasOtherExtension(chosen, QStringLiteral("XLS"));
}

TForm47::TForm47(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form47");
    SetBorderStyle(vcl::bsSizeToolWin);
    SetCaption(QStringLiteral("Ítens Geográficos Selecionados"));
    SetClientSize(236, 300);
    Label1 =
        makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Seleção de ítens geográficos"), 8, 6);
    StringGrid7 = new vcl::TStringGrid(this);
    StringGrid7->Name = QStringLiteral("StringGrid7");
    StringGrid7->SetParent(this);
    StringGrid7->SetBounds(8, 24, 190, 236);
    // With no fixed rows or columns, row 0 already holds an item, so loops over the grid start at
    // 0.
    StringGrid7->SetFixedCols(0);
    StringGrid7->SetFixedRows(0);
    StringGrid7->SetColCount(2);
    StringGrid7->SetRowCount(kSelectionRows);
    StringGrid7->SetColWidths(0, 186);
    // A width of -1 hides the column: each code stays beside its text without being seen.
    StringGrid7->SetColWidths(1, -1);
    StringGrid7->OnDblClick = [this](vcl::TObject* s) { Button3Click(s); };
    Button3 = LayerWindowSideButton(this, QStringLiteral(">"),
                                    QStringLiteral("Deleta Unidade Geográfica Selecionado"), 204,
                                    [this](vcl::TObject* s) { Button3Click(s); });
    SpeedButton2 = LayerWindowButton(this, QStringLiteral("SpeedButton2"),
                                     QStringLiteral("Retorna à Tela Anterior"), QStringLiteral("<"), 8, 268);
    SpeedButton2->OnClick = [this](vcl::TObject*) { Close(); };
    SpeedButton1 = LayerWindowButton(this, QStringLiteral("SpeedButton1"),
                                     QStringLiteral("Pinta Cartograma "), QStringLiteral("P"), 36, 268);
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton4 = LayerWindowButton(this, QStringLiteral("SpeedButton4"),
                                     QStringLiteral("Grava tabela das unidades geográficas selecionadas"),
                                     QStringLiteral("G"), 64, 268);
    SpeedButton4->OnClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    SpeedButton6 = LayerWindowButton(this, QStringLiteral("SpeedButton6"), QStringLiteral("Ajuda"),
                                     QStringLiteral("?"), 92, 268);
    SpeedButton6->OnClick = [this](vcl::TObject* s) { SpeedButton6Click(s); };
    SpeedButton2->Cancel = true;
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
    SetSelectedItemsList(StringGrid7);
}

// Withdraws the grid registered by the constructor, so the shared list does not keep pointing at a
// destroyed control.
TForm47::~TForm47() { SetSelectedItemsList(nullptr); }

void TForm47::FormCreate(vcl::TObject*) { PlaceOverVariableWindow(this); }

void TForm47::FormActivate(vcl::TObject*)
{
    // Rows whose text is their code (empty rows too) are emptied.
    const SelectionSheetParts sheet = SelectionSheet();
    for (int r = 0; r < StringGrid7->RowCount(); ++r) {
        if (StringGrid7->Cell(0, r) != StringGrid7->Cell(1, r)) continue;
        EmptyGridRow(StringGrid7, r);
        // The painted grid may have fewer rows than this one, hence the bound. The same row index
        // is emptied in both.
        if (sheet.painted && r < sheet.painted->RowCount()) EmptyGridRow(sheet.painted, r);
    }
    StringGrid7->SetTopRow(0);
    if (sheet.painted) sheet.painted->SetTopRow(0);
}

// Removes the current row and closes the gap by moving the following rows up one place. Also run
// by a double click on the grid.
void TForm47::Button3Click(vcl::TObject*)
{
    const int row = StringGrid7->Row();
    if (StringGrid7->Cell(0, row).isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de ítem geográfico"));
        return;
    }
    EmptyGridRow(StringGrid7, row);
    SelectedItemCount -= 1;
    int r = row;
    // Stops at the first empty text or at the last grid row. With A, B, C in rows 0 to 2 and B
    // removed, C is copied to row 1 and r ends at 2.
    for (; r + 1 < StringGrid7->RowCount() && !StringGrid7->Cell(0, r + 1).isEmpty(); ++r) {
        StringGrid7->SetCell(0, r, StringGrid7->Cell(0, r + 1));
        StringGrid7->SetCell(1, r, StringGrid7->Cell(1, r + 1));
    }
    // Row r still holds the item that was moved up, so it is emptied to avoid a duplicate. If
    // nothing moved, r is the row already emptied above.
    EmptyGridRow(StringGrid7, r);
}

void TForm47::SpeedButton1Click(vcl::TObject* Sender)
{
    // Without a code in the first row there is nothing to paint, and the window stays open.
    if (StringGrid7->Cell(1, 0).isEmpty()) return;
    if (SelectedItemCount < 0) SelectedItemCount = 0;
    const SelectionSheetParts sheet = SelectionSheet();
    int n = 0;
    for (; n < kSelectionRows && n < StringGrid7->RowCount() && !StringGrid7->Cell(0, n).isEmpty(); ++n) {
        // The painted grid grows one row at a time when the list is longer than it.
        if (n >= sheet.painted->RowCount()) sheet.painted->SetRowCount(n + 1);
        sheet.painted->SetCell(0, n, StringGrid7->Cell(0, n));
        sheet.painted->SetCell(1, n, StringGrid7->Cell(1, n));
    }
    // n is the number of rows copied: with rows 0 to 2 filled and row 3 empty, the loop ends at 3.
    SelectionListCount = n;
    ChangeFolder(DataDir);
    // Folder, list count and draw state are set before form12's handler runs, so it works with the
    // new values. SelectionPainted is set only once that call has returned.
    MapDrawState = 3;
    form12->SpeedButton1Click(Sender);
    SelectionPainted = 1;
    Close();
}

void TForm47::SpeedButton4Click(vcl::TObject*)
{
    const SelectionSheetParts sheet = SelectionSheet();
    // Clears what the shared sheet held before, otherwise old cells would be saved along with the
    // codes.
    sheet.sheet->ClearRange(1, 1, kSheetRows, kSheetCols, f1book::ClearAll);
    for (int r = 0; r < StringGrid7->RowCount(); ++r) {
        const QString code = StringGrid7->Cell(1, r);
        // Grid rows count from 0 and sheet rows from 1, so the code in grid row 0 goes to sheet
        // row 1. Only codes are written, not texts.
        if (!code.isEmpty()) sheet.sheet->SetTextRC(r + 1, 1, code);
    }
    sheet.saveDialog->FileName = QStringLiteral("*.XLS");
    sheet.saveDialog->Filter = QStringLiteral("All files (*.xls)|*.XLS");
    if (!sheet.saveDialog->Execute()) {
        // A file dialog can change the current folder, so each early exit goes back to DataDir.
        ChangeFolder(DataDir);
        return;
    }
    const QString chosen = sheet.saveDialog->FileName;
    // Only informs the user; the save goes on under the name that SelectionSaveName returns.
    if (HasOtherExtensionThanXls(chosen))
        vcl::ShowMessage(QStringLiteral("O sistema só grava dados com extensão XLS"));
    const QString file = SelectionSaveName(chosen);
    if (!MayReplace({file})) {
        ChangeFolder(DataDir);
        return;
    }
    // An empty result means the sheet was written; otherwise the text is the reason shown to the
    // user.
    if (const QString failure = WriteSheetWhole(sheet.sheet, file); !failure.isEmpty()) {
        ShowCommandFailure(vcl::Exception(failure));
        ChangeFolder(DataDir);
        return;
    }
    vcl::MessageBox(QStringLiteral("Gravação Concluída. Arquivo:  ") + file, QString(), vcl::MB_OK);
    if (!win::SetCurrentDir(DataDir)) vcl::ShowMessage(QStringLiteral("Diretório não encontrado"));
}

void TForm47::SpeedButton6Click(vcl::TObject*) { OpenHelpFromAppDir(QStringLiteral("selgeo")); }

void TForm47::FormClose(vcl::TObject*, vcl::TCloseAction&)
{
    ToolbarNamedButton(QStringLiteral("IdentifyBtn"))->SetDown(true);
    vcl::Screen->SetCursor(vcl::crDefault);
}

void TForm47::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    // Both hint strips are hidden when the pointer is over this window; either may not have been
    // created yet.
    if (Form58) Form58->Hide();
    if (Form60) Form60->Hide();
}

void HideSelectedItems()
{
    if (Form47 && Form47->Visible()) Form47->Hide();
}

} // namespace census
