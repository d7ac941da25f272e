// Consulta por Variáveis (`Tvari1`, form variable `vari1`): the level's
// variable catalogue with keyword search, theme and base groups; a click on
// a row makes the variable's table the current one, a double click has the
// variable mapped by the variable window.
#pragma once
#include "common/IndicatorState.h"
#include "chooser/CatalogueWindow.h"

#include <vcl/buttons.h>
#include <vcl/extctrls.h>
#include <vcl/filectrl.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/menus.h>
#include <vcl/stdctrls.h>

#include <array>
#include <memory>

namespace census {

class Tvari1 : public vcl::TForm {
public:
    explicit Tvari1(vcl::TComponent* AOwner);

    vcl::TPanel* Panel1;              // toolbar
    vcl::TSpeedButton* SpeedButton1;  // "Retorna à Tela Anterior "
    vcl::TSpeedButton* SpeedButton9;  // "Tipo de Seleção"
    vcl::TSpeedButton* SpeedButton2;  // "Recarrega Lista de Variáveis"
    vcl::TSpeedButton* SpeedButton6;  // "Ajuda"
    vcl::TSpeedButton* SpeedButton7;  // "X" ("Fecha Janela")
    vcl::TSpeedButton* SpeedButton4;  // "Seleciona Variável" (hidden)
    vcl::TSpeedButton* SpeedButton3;  // hidden: refinement
    vcl::TSpeedButton* SpeedButton5;  // hidden: search
    vcl::TSpeedButton* SpeedButton8;  // hidden: show all variables
    vcl::TSpeedButton* SpeedButton10; // hidden: place the hover panel
    vcl::TLabel* Label1;
    vcl::TEdit* Edit1;               // query box
    vcl::TButton* Button4;           // "Busca": search the catalogue
    vcl::TButton* Button5;           // "Busca": narrow the results
    vcl::TButton* Button1;           // hidden "recomeça pesquisa"
    vcl::TLabel* Label9;             // "Ano Malha Digital:"
    vcl::TComboBox* ComboBox1;       // years
    vcl::TLabel* Label10;            // "Nivél Geográfico:"
    vcl::TComboBox* ComboBox2;       // levels
    vcl::TComboBox* ComboBox3;       // hidden level keys
    vcl::TFileListBox* FileListBox1; // hidden: the VAR*.TXT files of the start folder
    vcl::TStringGrid* StringGrid1;   // hidden record grid
    vcl::TStringGrid* StringGrid2;   // hidden scratch of the refinement
    vcl::TStringGrid* StringGrid3;   // hidden words of a description
    vcl::TStringGrid* StringGrid4;   // every variable
    vcl::TStringGrid* StringGrid5;   // the results
    vcl::TStringGrid* StringGrid6;   // the group list
    vcl::TListBox* ListBox1;         // hidden group membership
    vcl::TLabel* Label17;            // group list heading
    vcl::TPanel* Panel2;             // hover panel of the group list
    vcl::TLabel* Label2;             // "Encontrada(s)"
    vcl::TEdit* Edit5;               // number of results
    vcl::TLabel* Label3;             // "ocorrência(s)"
    vcl::TGauge* Gauge1;
    vcl::TMemo* Memo1;  // the table's note
    vcl::TEdit* Edit11; // the table's remark
    // The chosen row's description, table, field number and data flag.
    vcl::TEdit* Edit2;
    vcl::TEdit* Edit3;
    vcl::TEdit* Edit4;
    vcl::TEdit* Edit6;
    vcl::TPopupMenu* PopupMenu1; // "Tipo de Seleção"
    vcl::TMenuItem* SeleaoporBasedeinformao1;
    vcl::TMenuItem* SeleaoporTema1;
    // The theme shortcut labels: Label4 .. Label8, Label11 .. Label15.
    std::array<vcl::TLabel*, 10> ThemeLabels;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormDeactivate(vcl::TObject* Sender);
    void SpeedButton1Click(vcl::TObject* Sender);
    void SpeedButton4Click(vcl::TObject* Sender);
    void SpeedButton6Click(vcl::TObject* Sender);
    void SpeedButton7Click(vcl::TObject* Sender);
    void SpeedButton9Click(vcl::TObject* Sender);
    void Button4Click(vcl::TObject* Sender);
    void Button5Click(vcl::TObject* Sender);
    void Edit1KeyPress(vcl::TObject* Sender, char16_t& Key);
    void SpeedButton8Click(vcl::TObject* Sender);
    void SeleaoporTema1Click(vcl::TObject* Sender);
    void SeleaoporBasedeinformao1Click(vcl::TObject* Sender);
    void StringGrid6DblClick(vcl::TObject* Sender);
    void StringGrid6MouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void SpeedButton10Click(vcl::TObject* Sender);
    void StringGrid4Click(vcl::TObject* Sender);
    void StringGrid5Click(vcl::TObject* Sender);
    void ComboBox1Change(vcl::TObject* Sender);
    void ThemeLabelClick(vcl::TLabel* label);
    void ThemeLabelMouseMove(vcl::TLabel* label);

    CatalogueWindow& Catalogue() { return *catalogue_; }

private:
    std::unique_ptr<CatalogueWindow> catalogue_;
};

extern Tvari1* vari1;

// The variable query shown; hidden where shown.
void ShowVariableQuery();
void HideVariableQuery();

} // namespace census
