// Selection of municipalities and variables (`Tsele`, form variable
// `sele`): municipalities from the 1997 territorial table, variables found
// by keyword in the list of all variables, and the build of the comparison
// table into `Tjunta`'s sheet. No command of the other windows shows it.
#pragma once
#include "common/ComparisonRules.h"
#include "common/SelectionState.h"

#include <vcl/buttons.h>
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

namespace census {

class Tsele : public vcl::TForm {
public:
    explicit Tsele(vcl::TComponent* AOwner);

    vcl::TPanel* Panel1;             // the toolbar
    vcl::TSpeedButton* SpeedButton1; // "Retorna à Tela Anterior"
    vcl::TSpeedButton* SpeedButton2; // "Apaga Todas as Seleções de Municípios e Variáveis"
    vcl::TSpeedButton* SpeedButton3; // "Carrega Planilha com Municípios e Variáveis Selecionados"
    vcl::TSpeedButton* SpeedButton5; // "Demo do Sistema"
    vcl::TSpeedButton* SpeedButton4; // "Ajuda"
    vcl::TSpeedButton* SpeedButton6; // "Recarrega Lista de Variáveis"
    vcl::TLabel* Label1;             // "Seleção de municípios"
    vcl::TLabel* Label2;             // the municipality prompt
    vcl::TLabel* Label3;             // "Seleção de variáveis"
    vcl::TLabel* Label4;             // the keyword prompt
    vcl::TEdit* Edit18;              // typed municipality name
    // The municipalities: column 0 the display text, column 1 the code.
    vcl::TStringGrid* StringGrid6;
    // The selected municipalities, from row 0.
    vcl::TStringGrid* StringGrid7;
    vcl::TButton* Button1;         // ">": add municipality
    vcl::TButton* Button3;         // ">": remove municipality
    vcl::TEdit* Edit1;             // keyword query
    vcl::TButton* Button4;         // "Busca": search
    vcl::TButton* Button5;         // "Busca": refine
    vcl::TLabel* Label9;           // "Encontrada(s)"
    vcl::TEdit* Edit10;            // hit count
    vcl::TLabel* Label10;          // "ocorrência(s)"
    vcl::TStringGrid* StringGrid4; // every variable
    vcl::TStringGrid* StringGrid5; // the search's results
    // The records behind the shown list: description, note file name,
    // field number, data flag.
    vcl::TStringGrid* StringGrid1;
    vcl::TStringGrid* StringGrid2; // scratch of the refinement
    vcl::TStringGrid* StringGrid3; // scratch of the word split
    vcl::TButton* Button2;         // ">": add variable
    // The chosen variables: description, note file name, field number and
    // data flag.
    vcl::TStringGrid* StringGrid8;
    vcl::TButton* Button6; // ">": remove variable
    vcl::TMemo* Memo1;     // the clicked variable's note
    vcl::TEdit* Edit11;    // note file name of the clicked variable
    vcl::TEdit* Edit8;     // field number of the variable being built
    vcl::TGauge* Gauge1;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void Edit18Change(vcl::TObject* Sender);
    void StringGrid6DblClick(vcl::TObject* Sender);
    void Button3Click(vcl::TObject* Sender);
    void Button4Click(vcl::TObject* Sender);
    void Button5Click(vcl::TObject* Sender);
    void Edit1KeyPress(vcl::TObject* Sender, char16_t& Key);
    void StringGrid4Click(vcl::TObject* Sender);
    void StringGrid5Click(vcl::TObject* Sender);
    void StringGrid4DblClick(vcl::TObject* Sender);
    void StringGrid5DblClick(vcl::TObject* Sender);
    void Button2Click(vcl::TObject* Sender);
    void Button6Click(vcl::TObject* Sender);
    void SpeedButton6Click(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    void SpeedButton3Click(vcl::TObject* Sender);
    void SpeedButton4Click(vcl::TObject* Sender);
    void SpeedButton5Click(vcl::TObject* Sender);
    void SpeedButton1Click(vcl::TObject* Sender);

    // The rows in use of the two selections.
    int SelectedMunicipalityCount() const { return unitCount_; }
    int ChosenVariableCount() const { return variableCount_; }
    QList<ComparisonUnit> SelectedMunicipalities() const;
    QList<ComparisonVariable> ChosenVariables() const;
    // The list the variable commands work on (the results after a search).
    vcl::TStringGrid* ShownList() const;

private:
    void loadMunicipalityList();
    // The list of all variables read again into `StringGrid4` and the
    // record grid; false after the message when destino.txt is missing.
    bool loadVariableList();
    void searchMode();
    void showCount(int hits);
    void hideCount();
    void clearListSelection();
    // After a search or refinement that found `hits` rows.
    void finishSearch(int hits);
    bool queryTyped();
    void setRecord(vcl::TStringGrid* grid, int row, const ComparisonVariable& v);
    void variableClick(vcl::TStringGrid* list);
    void addVariable(vcl::TStringGrid* list);
    static void removeRow(vcl::TStringGrid* grid, int row, int columns, int& count);

    bool municipalitiesLoaded_ = false;
    int unitCount_ = 0;
    int variableCount_ = 0;
};

extern Tsele* sele;

} // namespace census
