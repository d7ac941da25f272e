/*
 * Builds the pieces shared by the windows that pick geographic items: two-column grids, transfer
 * buttons, the window frame and the opening of the lookup tables. A row shows its text in column 0
 * and carries its code or key in column 1, which has no width. TSelectionWindow lays out the
 * controls but attaches no handlers; the derived windows do that, and they also fill the grids.
 * OpenAppTable reports its own failures, so a caller has nothing more to say when it returns
 * false.
 */
#include "selection/SelectionLists.h"

#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "shell/ToolbarTable.h"

#include <vcl/dialogs.h>

namespace census {

namespace {

constexpr int kRowHeight = 16;
constexpr int kListButtonLeft = 222;
constexpr int kWindowButtonTop = 296;
constexpr int kSelectionWindowWidth = 470, kSelectionWindowHeight = 330;
constexpr int kSelectionListWidth = 210, kSelectionListHeight = 218, kSelectionListTop = 70;
// The lists and the transfer buttons fit side by side: the left list ends at 8 + 210 = 218, the 26
// wide button runs from 222 to 248, and the right list starts at 252.
constexpr int kSelectionItemsLeft = 8, kSelectionChosenLeft = 252;
constexpr int kSelectionChooseTop = 120, kSelectionRemoveTop = 160;

} // namespace

vcl::TStringGrid* MakeListGrid(vcl::TForm* form, const QString& name, int left, int top, int width,
                               int height)
{
    auto* g = new vcl::TStringGrid(form);
    g->Name = name;
    g->SetParent(form);
    g->SetBounds(left, top, width, height);
    g->SetFixedCols(0);
    g->SetFixedRows(0);
    g->SetColCount(2);
    g->SetRowCount(1);
    // The four pixels taken off keep the text column inside the frame: a 210 wide grid gets a 206
    // wide column.
    g->SetColWidths(0, width - 4);
    g->SetColWidths(1, 0);
    g->SetDefaultRowHeight(kRowHeight);
    return g;
}

// Rows count from zero, so asking for row 5 makes the grid six rows long. A grid that is already
// longer keeps its size.
void EnsureGridRow(vcl::TStringGrid* grid, int row)
{
    if (grid->RowCount() <= row) grid->SetRowCount(row + 1);
}

void EmptyGridRow(vcl::TStringGrid* grid, int row)
{
    grid->SetCell(0, row, QString());
    grid->SetCell(1, row, QString());
}

void EmptyGrid(vcl::TStringGrid* grid)
{
    grid->ClearCells();
    grid->SetTopRow(0);
}

// The count stops at the first row with no code, so codes in rows 0, 1 and 3 give 2.
int FilledGridRows(const vcl::TStringGrid* grid)
{
    int n = 0;
    while (n < grid->RowCount() && !grid->Cell(1, n).isEmpty()) ++n;
    return n;
}

void SelectRowStartingWith(vcl::TStringGrid* grid, const QString& typed)
{
    const QString t = typed.toLower();
    // Each text starts with the empty string, so without this return clearing the box would jump
    // to row 0.
    if (t.isEmpty()) return;
    for (int r = 0; r < grid->RowCount(); ++r) {
        // Case is ignored and the first match wins; when nothing matches, the current row stays
        // where it was.
        if (!grid->Cell(0, r).toLower().startsWith(t)) continue;
        grid->SetCol(0);
        grid->SetRow(r);
        grid->SetTopRow(r);
        return;
    }
}

vcl::TButton* MakeListButton(vcl::TForm* form, const QString& name, int top, const QString& hint)
{
    auto* b = new vcl::TButton(form);
    b->Name = name;
    b->SetParent(form);
    b->SetBounds(kListButtonLeft, top, 26, 25);
    b->SetCaption(QStringLiteral(">"));
    b->SetHint(hint);
    return b;
}

vcl::TSpeedButton* MakeWindowButton(vcl::TForm* form, const char* name, const char* hint, const char* icon,
                                    int left)
{
    return PictureButton(form, QString::fromLatin1(name), QString::fromUtf8(hint), icon, left,
                         kWindowButtonTop);
}

TSelectionWindow::TSelectionWindow(vcl::TComponent* AOwner, const QString& name, const QString& title,
                                   const QString& prompt)
    : vcl::TForm(AOwner)
{
    Name = name;
    SetCaption(QStringLiteral("VIRDANTEX"));
    SetBorderStyle(vcl::bsToolWindow);
    SetClientSize(kSelectionWindowWidth, kSelectionWindowHeight);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), title, 8, 6);
    Label1->Font()->SetStyle(vcl::fsBold);
    Label2 = makeLabel(this, this, QStringLiteral("Label2"), prompt, 8, 26);
    Edit18 = makeEdit(this, this, QStringLiteral("Edit18"), true);
    Edit18->SetBounds(kSelectionItemsLeft, 44, kSelectionListWidth, 21);
    StringGrid6 = MakeListGrid(this, QStringLiteral("StringGrid6"), kSelectionItemsLeft, kSelectionListTop,
                               kSelectionListWidth, kSelectionListHeight);
    StringGrid7 = MakeListGrid(this, QStringLiteral("StringGrid7"), kSelectionChosenLeft, kSelectionListTop,
                               kSelectionListWidth, kSelectionListHeight);
    // A hidden working store; its small bounds do not matter because it is not shown.
    StringGrid1 = MakeListGrid(this, QStringLiteral("StringGrid1"), 0, 0, 10, 10);
    StringGrid1->SetVisible(false);
    Button1 = MakeListButton(this, QStringLiteral("Button1"), kSelectionChooseTop,
                             QStringLiteral("Seleciona Unidade Geográfica"));
    Button3 = MakeListButton(this, QStringLiteral("Button3"), kSelectionRemoveTop,
                             QStringLiteral("Deleta Unidade Geográfica Selecionado"));
}

void TSelectionWindow::ReadyForNextName() { Edit18->SetText(QString()); }

bool OpenAppTable(bde::TTable& table, const QString& name, const QString& index)
{
    table.setDatabaseName(AppDir);
    table.setTableName(name + QStringLiteral(".dbf"));
    // Both the choice of index and the opening can throw, so they share the handler. On true the
    // table is open and the caller closes it.
    try {
        table.setIndexName(index);
        table.Open();
    } catch (const std::exception& e) {
        vcl::ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

QString FieldText(bde::TTable& table, int field)
{
    // A table with fewer fields than expected gives empty text. The lower bound is not checked, so
    // the field number must not be negative.
    return field < table.FieldCount() ? table.Fields[field].AsString().trimmed() : QString();
}

} // namespace census
