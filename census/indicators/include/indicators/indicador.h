// Indicator window (`Tind`, form variable `ind`): up to five picked
// variables V1-V5, each loaded as a column of the indicator sheet (or added
// into the column of the one before it), and the sheet opened with its
// result columns.
#pragma once
#include "common/IndicatorPicks.h"

#include <vcl/buttons.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/stdctrls.h>

#include <array>

namespace census {

class Tind : public vcl::TForm {
public:
    explicit Tind(vcl::TComponent* AOwner);

    vcl::TLabel* Label7; // "Variáveis selecionadas "
    // Slot k: label "k:" (Label2..Label6), read-only edit (Edit2..Edit6),
    // button "Vk" (SpeedButton11..SpeedButton15).
    std::array<vcl::TLabel*, kPickSlots> SlotLabels{};
    std::array<vcl::TEdit*, kPickSlots> SlotEdits{};
    std::array<vcl::TSpeedButton*, kPickSlots> SlotButtons{};
    vcl::TLabel* Label9;             // "Encontrada(s)"
    vcl::TEdit* Edit10;              // number of results
    vcl::TLabel* Label10;            // "ocorrência(s)"
    vcl::TEdit* Edit7;               // hidden: the picked variable's table
    vcl::TEdit* Edit8;               // hidden: its field number (its dictionary line)
    vcl::TEdit* Edit9;               // hidden: the table loaded last
    vcl::TEdit* Edit12;              // hidden: its data flag
    vcl::TStringGrid* StringGrid1;   // hidden catalogue rows: description, table,
                                     // field, data flag, type
    vcl::TStringGrid* StringGrid4;   // the variables
    vcl::TSpeedButton* SpeedButton4; // "Seleciona Variável "
    vcl::TSpeedButton* SpeedButton6; // "Planilha para Cálculo do Indicador"

    // The pick of row `row` of the list (its catalogue columns in
    // StringGrid1): the checks, the aggregation question, the load into the
    // sheet and the slot shown. False when refused or not loaded.
    bool PickRow(int row);
    // Activation: skipped once after a slot list window closed; with no
    // slot in use the sheet is reset to the level's template.
    void FormActivate(vcl::TObject* Sender);
    // The sheet reset to <folder>\<XlsTable>.xls (the data folder's, else
    // the application folder's); false after the message when it is missing
    // or unreadable.
    bool LoadSheetTemplate();
    void SpeedButton4Click(vcl::TObject* Sender);
    void SpeedButton6Click(vcl::TObject* Sender); // open the sheet
    // The slot edits and labels emptied and hidden (the sheet's Clear).
    void ClearSlotDisplay();
    void HideSearchCount();
};

extern Tind* ind;

} // namespace census
