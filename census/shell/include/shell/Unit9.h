// Find an item by name (`TForm9`, form variable `Form9`, "Ítem Geográfico"):
// the items of the level's territorial table; typing selects the first
// whose text begins with the typed text, a choice zooms the map to it.
#pragma once
#include <maplt/layer.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

#include <QStringList>

namespace census {

// The features of `layer` whose code (field "ID_") is `code`; a municipal
// code of six digits finds the seven-digit code it begins (its check digit
// added). Empty when none, or when the layer has no code field.
maplt::Recordset FindItemByCode(const maplt::MapLayer& layer, const QString& code);

// The row of the first text that begins with `typed`, in any case and
// without regard to accents; -1 when none does or `typed` is empty.
int FirstRowStartingWith(const QStringList& texts, const QString& typed);

// The typing of the name lists: the first row whose text begins with
// `typed` becomes the current and top row; nothing when none does.
void SelectNameRowStartingWith(vcl::TStringGrid* grid, const QString& typed);
// Fills a name list from the level's territorial table (AppDir\DtbTable.dbf,
// "codNOME" order): column 0 its second field, "-" and its third field
// (with `sectorPrefix`: "-" and ItemNamePrefix), column 1 its code; the
// rows as many as the records.
void FillItemNameList(vcl::TStringGrid* grid, bool sectorPrefix);

// The label field of the found item: "id_" for code-named files (first
// character "1" to "9" with 7 characters, or "R", "A", "X", "Y", "U" as
// eighth or tenth character), else "name1_".
QString NameLabelField(const QString& geoFileName);

// Places a small window centred over the variable window, its bottom just
// above the screen's bottom (the name finder and the selected items).
void PlaceOverVariableWindow(vcl::TForm* form);

class TForm9 : public vcl::TForm {
public:
    explicit TForm9(vcl::TComponent* AOwner);
    vcl::TLabel* Label7;
    vcl::TEdit* Edit1;
    vcl::TStringGrid* StringGrid1; // column 0 the text, column 1 the code
    vcl::TButton* Button8;         // "OK"
    vcl::TButton* Button9;         // "Cancela"

    // Rebuilds the name list from the level's territorial table
    // (AppDir\DtbTable.dbf, in its "codNOME" order).
    void LoadNameList();
    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void Edit1Change(vcl::TObject* Sender);
    void StringGrid1DblClick(vcl::TObject* Sender);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void Button9Click(vcl::TObject* Sender);
};

extern TForm9* Form9;

} // namespace census
