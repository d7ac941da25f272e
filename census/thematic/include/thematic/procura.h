// The variable window (`Trea`, form variable `rea`): the variables of the
// current table from its dictionary, the attributes of the chosen variable
// in hidden controls, the table's source notes and the value sheet of the
// painted map.
#pragma once
#include "common/procuraGlobals.h"

#include <bde/query.h>
#include <bde/session.h>
#include <f1book/tf1book.h>
#include <vcl/buttons.h>
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

#include <memory>

namespace census {

// One line of a variable dictionary, cut into its columns.
struct DictionaryLine {
    QString description; // columns 1-199
    QString unit;        // columns 200-234
    QString decimals;    // column 240
    QString fieldNumber; // columns 241-243
    QString typeFlag;    // column 244
};
DictionaryLine ParseDictionaryLine(const QByteArray& line);

// The field name of a field number: "v01" .. "v09", "v10" .. "v250".
QString FieldNameOf(int number);

class Trea : public vcl::TForm {
public:
    explicit Trea(vcl::TComponent* AOwner);

    vcl::TPanel* Panel1;
    vcl::TSpeedButton* SpeedButton1; // "Volta à Tela de Anterior"
    vcl::TSpeedButton* SpeedButton2; // "Recarrega Lista de Variáveis"
    vcl::TSpeedButton* SpeedButton6; // "Ajuda"
    vcl::TSpeedButton* SpeedButton4; // "Seleciona Variável" (hidden)
    vcl::TLabel* Label1;
    vcl::TEdit* Edit1;             // search text
    vcl::TButton* Button4;         // "Busca"
    vcl::TButton* Button5;         // "Busca" within the hits (hidden)
    vcl::TLabel* Label4;           // table kind title
    vcl::TEdit* Edit9;             // level caption
    vcl::TStringGrid* StringGrid1; // data of the listed rows (5 columns)
    vcl::TStringGrid* StringGrid2; // scratch of the refining search
    vcl::TStringGrid* StringGrid3; // scratch words of a search
    vcl::TStringGrid* StringGrid4; // the full list
    vcl::TStringGrid* StringGrid5; // the search hits
    vcl::TGauge* Gauge1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    vcl::TMemo* Memo1; // description of the chosen variable
    vcl::TMemo* Memo2; // source notes marked "3"
    vcl::TMemo* Memo3; // source notes marked "2"
    // Hidden edits: the clicked row's description, unit and field number, the
    // number of hits, the chosen row, the dictionary and the checked text.
    vcl::TEdit* Edit2;
    vcl::TEdit* Edit3;
    vcl::TEdit* Edit4;
    vcl::TEdit* Edit5;
    vcl::TEdit* Edit6;
    vcl::TEdit* Edit7;
    vcl::TEdit* Edit8;
    // The dictionary lists: units and decimals flags of the variables.
    vcl::TListBox* ListBox1;
    vcl::TListBox* ListBox2;
    vcl::TListBox* ListBox3;  // chosen categories (sorted)
    vcl::TButton* Button1;    // "recomeça pesquisa"
    f1book::TF1Book* F1Book1; // value sheet of the painted map
    std::unique_ptr<bde::TQuery> Query1;
    std::unique_ptr<bde::TSession> Session1;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    // Fills the lists from the dictionary, then the source notes. Throws
    // EInOutError when a file cannot be read; the lists are then left as
    // they were.
    void LoadDictionary();
    // Fills the unit and decimals lists (ListBox1, ListBox2) from the lines
    // of a dictionary.
    void SetUnitLists(const QList<QByteArray>& dictionary);
    void ResetPaintedMap();
    void StringGrid4Click(vcl::TObject* Sender);
    void StringGrid5Click(vcl::TObject* Sender);
    void SpeedButton6Click(vcl::TObject* Sender);
    void FormClick(vcl::TObject* Sender);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    // Reloads the variable list from the dictionary.
    void SpeedButton2Click(vcl::TObject* Sender);
    // "Seleciona Variável": checks the chosen row and paints it
    // (thematic/src/SelectVariable.cpp).
    void SpeedButton4Click(vcl::TObject* Sender);
    // Paints the current categorized variable, all categories or the chosen
    // ones (thematic/src/CategoryMap.cpp).
    void PaintCategoryMap();
    // Copies the painted items' codes and value texts from the items sheet
    // into the value sheet, one row per item from row 1.
    void FillValueSheet(int rows);

    // The list that is shown (StringGrid4 unless the hits are).
    vcl::TStringGrid* VisibleList() const;

private:
    void listClicked();
};

extern Trea* rea;

// The painted-map commands of the toolbar window, all switched together.
void EnablePaintedMapCommands(bool enabled);
// The main layer's entry of the identify-layer chooser, with `folder`.
void SetMainLayerEntry(const QString& folder);

} // namespace census
