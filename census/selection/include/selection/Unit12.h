// Selection by name (`Tform12`, form variable `form12`, "Seleção de ítens
// geográficos"): the level's items by name, the selected items, and the
// three builders of the selection table: Paint (marks the items on the
// map), Table and Key.
#pragma once
#include "selection/SelectionLists.h"
#include "common/SelectionTable.h"
#include "common/SelectionState.h"

#include <f1book/tf1book.h>
#include <vcl/buttons.h>
#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

namespace census {

// The item table's data rows: rows 9 to n + 8 of the items sheet.
std::vector<ItemRow> ItemTableRows(const f1book::TF1Book* sheet, int n);
// The selection sheet emptied and written: the table's rows from row 9,
// its Total at r + 10, the source lines from `sourceRow`.
void WriteSelectionTable(f1book::TF1Book* sheet, const SelectionTable& t, int sourceRow);

class Tform12 : public TSelectionWindow {
public:
    explicit Tform12(vcl::TComponent* AOwner);
    // StringGrid6 the name list; StringGrid7 the selected items; StringGrid1
    // the codes the last Paint found in the item table (column 1).
    // The scratch sheet: the selection file's image (codes in column 1).
    f1book::TF1Book* F1Book1;
    // The searches made by the map marker.
    vcl::TListBox* ListBox1;
    vcl::TSaveDialog* SaveDialog1;
    vcl::TOpenDialog* OpenDialog1;
    vcl::TSpeedButton* SpeedButton1; // "Pinta Cartograma "
    vcl::TSpeedButton* SpeedButton2; // back
    vcl::TSpeedButton* SpeedButton3; // hidden: Table
    vcl::TSpeedButton* SpeedButton4; // save
    vcl::TSpeedButton* SpeedButton5; // hidden: Key
    vcl::TSpeedButton* SpeedButton6; // help

    void LoadNameList();
    void Edit18Change(vcl::TObject* Sender);
    void StringGrid6DblClick(vcl::TObject* Sender);
    void Button3Click(vcl::TObject* Sender);
    void SpeedButton1Click(vcl::TObject* Sender); // Paint
    void SpeedButton3Click(vcl::TObject* Sender); // Table
    void SpeedButton5Click(vcl::TObject* Sender); // Key, by the last prefix
    // The items whose code begins with `prefix` (the code-key window's
    // choice) made the selection.
    void SelectByKey(const QString& prefix, vcl::TObject* Sender);
    void SpeedButton4Click(vcl::TObject* Sender); // save the selection file
    void SpeedButton6Click(vcl::TObject* Sender);
    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);

private:
    void runBuilder(SelectionBuilder builder, vcl::TObject* sender);
    // Builds the table into the selection sheet over a painted map; the
    // number of rows written.
    int buildTable(SelectionBuilder builder);
    void sortSelectedList();
    void askLayerName();
    QString keyPrefix_;
};

extern Tform12* form12;

// The selection sheet's parts that the toolbar's selection steps use (all
// null before the window is made).
struct SelectionSheetParts {
    vcl::TForm* form = nullptr;
    vcl::TStringGrid* painted = nullptr; // StringGrid7: the items of a painted selection
    vcl::TStringGrid* byLevel = nullptr; // StringGrid1: the items listed by level
    f1book::TF1Book* sheet = nullptr;    // F1Book1: the codes, from row 1
    vcl::TListBox* searches = nullptr;   // ListBox1: the searches made
    vcl::TSaveDialog* saveDialog = nullptr;
    vcl::TOpenDialog* openDialog = nullptr;
};
SelectionSheetParts SelectionSheet();
// Its list of selected items emptied, from its top.
void ClearSelectionSheet();
// The selected units marked on the map: the codes of the painted list (of
// the list by level before a paint) written to the sheet and looked up on
// the map; a list no code of which is on the map is cleared with a message.
void MarkSelectedUnits();

} // namespace census
