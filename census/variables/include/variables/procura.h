// The variable window (`Trea`, form variable `rea`): the variables of the
// current table from its dictionary, the attributes of the chosen variable
// in hidden controls, the table's source notes and the value sheet of the
// painted map. Its paint commands run the thematic painters through the
// command table; the layers above address it through VariableWindow.h.
#pragma once
#include "common/ThematicState.h"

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
    // Hidden: SpeedButton3 and SpeedButton5 run the two searches,
    // SpeedButton7 and SpeedButton8 the hint strips of the two lists.
    vcl::TSpeedButton* SpeedButton3;
    vcl::TSpeedButton* SpeedButton5;
    vcl::TSpeedButton* SpeedButton7;
    vcl::TSpeedButton* SpeedButton8;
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
    // What the reset keeps: a search resets everything, the refining search
    // keeps ThemeLayerShown, the reload keeps HintGridRow, ThemeLayerShown,
    // ClassCount and UserRangesOn and disables its own SpeedButton2 and
    // SpeedButton3.
    enum class ResetFor { Search, Refine, Reload };
    void ResetPaintedMap(ResetFor kind = ResetFor::Search);
    void StringGrid4Click(vcl::TObject* Sender);
    void StringGrid5Click(vcl::TObject* Sender);
    void SpeedButton6Click(vcl::TObject* Sender);
    void FormClick(vcl::TObject* Sender);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    // "Recarrega Lista de Variáveis": a clean map with the base layer and
    // the full list read again (variables/src/ReloadAndBack.cpp).
    void SpeedButton2Click(vcl::TObject* Sender);
    // "Volta à Tela de Anterior": the window closed, the working copies of
    // the layer deleted, the level's default table and the data chooser.
    void SpeedButton1Click(vcl::TObject* Sender);
    // The keyword search over the dictionary file ("Busca", Button4) and
    // within the hits (Button5); Enter in Edit1 runs the visible one
    // (variables/src/KeywordSearch.cpp).
    void Button4Click(vcl::TObject* Sender);
    void Button5Click(vcl::TObject* Sender);
    void Edit1KeyPress(vcl::TObject* Sender, char16_t& Key);
    // Pointer over a list: the row under it selected and, when its text is
    // wider than the list, shown whole in the strip Form58
    // (variables/src/VariableHover.cpp).
    void StringGrid4MouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void StringGrid5MouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    // A list scrolled: the strip Form58 no longer lies over its row.
    void StringGrid4TopLeftChanged(vcl::TObject* Sender);
    void StringGrid5TopLeftChanged(vcl::TObject* Sender);
    // The strip routines of the two lists (the hidden SpeedButton8 and
    // SpeedButton7).
    void SpeedButton8Click(vcl::TObject* Sender);
    void SpeedButton7Click(vcl::TObject* Sender);
    // Pointer over the search box, the caption or the button panel: the hint
    // line and the toolbar's read-out cleared.
    void ClearHintLine(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    // The list row under the pointer and the visible row, from its Y.
    int HoverY = 0;
    int HoverVisibleRow = 0;
    int HoverListRow = 0;
    // "Seleciona Variável": the thematic painter checks the chosen row and
    // paints it (`Commands().thematic.paintChosenVariable`).
    void SpeedButton4Click(vcl::TObject* Sender);
    // The thematic painter paints the current categorized variable, all
    // categories or the chosen ones (`Commands().thematic.paintCategoryMap`).
    void PaintCategoryMap();

    // The list that is shown (StringGrid4 unless the hits are).
    vcl::TStringGrid* VisibleList() const;

private:
    void listClicked();
    // Activation step 4: the caption lines' places, the dictionary's name
    // and a blank search text.
    void layOutCaptionLines();
    // The full list back after a search without a hit.
    void backToFullList(vcl::TObject* Sender);
    // Activation step 9: the search controls, or the indicator table's.
    void setTableKindControls(bool focusSearch);
    // Activation steps 10 to 12: the lists emptied and read again from the
    // dictionary; false (with the error shown) when it cannot be read.
    bool reloadLists();
    void listStrip(vcl::TStringGrid* list, bool hits);
    void listHover(vcl::TStringGrid* list, bool hits, int y);
};

extern Trea* rea;

// The painted-map commands of the toolbar window, all switched together.
void EnablePaintedMapCommands(bool enabled);
// The main layer's entry of the identify-layer chooser, with `folder`.
void SetMainLayerEntry(const QString& folder);

} // namespace census
