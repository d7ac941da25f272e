// The parts the two selection windows (by name, `Tform12`, and by group,
// `TForm36`) share: their common controls, their list grids, the search over a list, their
// buttons, and the tables of the application folder they read.
#pragma once
#include <bde/table.h>
#include <vcl/buttons.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

namespace census {

// A list of two columns, the second (the code) not shown, from row 0.
vcl::TStringGrid* MakeListGrid(vcl::TForm* form, const QString& name, int left, int top, int width,
                               int height);
// Grows `grid` so that row `row` exists.
void EnsureGridRow(vcl::TStringGrid* grid, int row);
// The text and the code of row `row` emptied.
void EmptyGridRow(vcl::TStringGrid* grid, int row);
// Every cell emptied, the list shown from its top.
void EmptyGrid(vcl::TStringGrid* grid);
// The rows in use from row 0: those before the first empty code (column 1).
int FilledGridRows(const vcl::TStringGrid* grid);
// Moves the list to the first row whose text begins with `typed` in any
// case (the locale's lower case); an empty text or no match changes nothing.
void SelectRowStartingWith(vcl::TStringGrid* grid, const QString& typed);
// The ">" button between the lists.
vcl::TButton* MakeListButton(vcl::TForm* form, const QString& name, int top, const QString& hint);
// A button of the row under the lists, showing the icon theme's picture
// `icon` (nullptr for a hidden button).
vcl::TSpeedButton* MakeWindowButton(vcl::TForm* form, const char* name, const char* hint, const char* icon,
                                    int left);
// What both selection windows (by name and by group) show the same way: a
// tool window "VIRDANTEX" of 470 x 330 with the bold title, the prompt, the
// typed name over the list to choose from, the list chosen beside it, a
// hidden list and the two ">" buttons between the lists. The handlers and
// the other controls are each window's own.
class TSelectionWindow : public vcl::TForm {
public:
    vcl::TLabel* Label1; // the title, bold
    vcl::TLabel* Label2; // the prompt
    vcl::TEdit* Edit18;  // the name typed; the list moves to the first name it begins
    // The list to choose from: column 0 the text, column 1 (not shown) the code.
    vcl::TStringGrid* StringGrid6;
    // The chosen: column 0 the text, column 1 the code or key, from row 0.
    vcl::TStringGrid* StringGrid7;
    vcl::TStringGrid* StringGrid1; // hidden
    vcl::TButton* Button1;         // ">" "Seleciona Unidade Geográfica": add
    vcl::TButton* Button3;         // ">" "Deleta Unidade Geográfica Selecionado": remove

protected:
    TSelectionWindow(vcl::TComponent* AOwner, const QString& name, const QString& title,
                     const QString& prompt);
    // After a name was added: the typed name goes, so that the next one is
    // typed anew (Enter in the box adds the name the list shows).
    void ReadyForNextName();
};

// Opens a table of AppDir in a named order; false after the database's
// message when it cannot be read.
bool OpenAppTable(bde::TTable& table, const QString& name, const QString& index);
// A field's text, trimmed; empty for a field the table lacks.
QString FieldText(bde::TTable& table, int field);

} // namespace census
