// The parts the two selection windows (by name, `Tform12`, and by group,
// `TForm36`) share: their list grids, the search over a list, their
// buttons, and the tables of the application folder they read.
#pragma once
#include <bde/table.h>
#include <vcl/buttons.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

#include <functional>

namespace census {

// A list of two columns, the second (the code) not shown, from row 0.
vcl::TStringGrid* MakeListGrid(vcl::TForm* form, const QString& name, int left, int top, int width,
                               int height);
// Grows `grid` so that row `row` exists.
void EnsureGridRow(vcl::TStringGrid* grid, int row);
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
// The controls both selection windows show the same way.
struct SelectionWindowParts {
    vcl::TLabel* title;       // Label1, bold
    vcl::TLabel* prompt;      // Label2
    vcl::TEdit* typed;        // Edit18: the name typed, over the list to choose from
    vcl::TStringGrid* items;  // StringGrid6: the list to choose from
    vcl::TStringGrid* chosen; // StringGrid7: the items chosen
    vcl::TStringGrid* codes;  // StringGrid1, hidden
    vcl::TButton* choose;     // Button1, ">" "Seleciona Unidade Geográfica"
    vcl::TButton* remove;     // Button3, ">" "Deleta Unidade Geográfica Selecionado"
};
// Makes `form` a selection window: a tool window "VIRDANTEX" of 470 x 330
// with the bold title, the prompt, the typed name over the list to choose
// from, the list chosen beside it, the hidden code list and the two buttons
// between the lists. `madeBeforeTheTypedName` makes the window's own
// controls that come between the prompt and the typed name. The handlers
// are the window's own.
SelectionWindowParts SetUpSelectionWindow(vcl::TForm* form, const QString& name, const QString& title,
                                          const QString& prompt,
                                          const std::function<void()>& madeBeforeTheTypedName = {});
// Opens a table of AppDir in a named order; false after the database's
// message when it cannot be read.
bool OpenAppTable(bde::TTable& table, const QString& name, const QString& index);
// A field's text, trimmed; empty for a field the table lacks.
QString FieldText(bde::TTable& table, int field);

} // namespace census
