// Indicator window (`Tind`, form variable `ind`): the level's variable
// catalogue with keyword search, theme and base groups and the level and
// year change, and up to five picked variables V1-V5, each loaded as a
// column of the indicator sheet (or added into the column of the one
// before it); the sheet opened with its result columns.
#pragma once
#include "common/IndicatorPicks.h"
#include "chooser/CatalogueWindow.h"
#include "indicators/IndicatorWindowSteps.h"

#include <vcl/buttons.h>
#include <vcl/extctrls.h>
#include <vcl/filectrl.h>
#include <vcl/forms.h>
#include <vcl/grids.h>
#include <vcl/menus.h>
#include <vcl/stdctrls.h>

#include <array>
#include <memory>
#include <optional>

namespace census {

class Tind : public vcl::TForm, public IndicatorWindowSteps {
public:
    explicit Tind(vcl::TComponent* AOwner);

    vcl::TPanel* Panel1;              // toolbar
    vcl::TSpeedButton* SpeedButton1;  // "Retorna à Tela Anterior "
    vcl::TSpeedButton* SpeedButton9;  // "Tipo de Seleção"
    vcl::TSpeedButton* SpeedButton2;  // "Apaga Seleção e Recarrega Lista de Variáveis"
    vcl::TSpeedButton* SpeedButton7;  // "Recarrega  Lista de Variáveis"
    vcl::TSpeedButton* SpeedButton6;  // "Planilha para Cálculo do Indicador"
    vcl::TSpeedButton* SpeedButton8;  // "ajuda"
    vcl::TSpeedButton* SpeedButton10; // "X" ("Fecha Janela")
    vcl::TSpeedButton* SpeedButton4;  // hidden: "Seleciona Variável "
    vcl::TSpeedButton* SpeedButton3;  // hidden: refinement
    vcl::TSpeedButton* SpeedButton5;  // hidden: search
    vcl::TSpeedButton* SpeedButton16; // hidden: place the hover panel
    vcl::TLabel* Label16;             // the query box's prompt
    vcl::TEdit* Edit1;                // query box
    vcl::TButton* Button4;            // "Busca": search the catalogue
    vcl::TButton* Button5;            // "Busca": narrow the results
    vcl::TButton* Button1;            // hidden "recomeça pesquisa"
    vcl::TLabel* Label18;             // "Nivél Geográfico:"
    vcl::TComboBox* ComboBox2;        // levels
    vcl::TComboBox* ComboBox3;        // hidden level keys
    vcl::TLabel* Label22;             // "Ano Malha Digital:"
    vcl::TComboBox* ComboBox1;        // years
    vcl::TFileListBox* FileListBox1;  // hidden: the VAR*.TXT files of the start folder
    vcl::TLabel* Label17;             // group list heading
    vcl::TStringGrid* StringGrid6;    // the group list
    vcl::TListBox* ListBox1;          // hidden group membership
    vcl::TPanel* Panel2;              // hover panel of the group list
    vcl::TStringGrid* StringGrid4;    // every variable
    vcl::TStringGrid* StringGrid5;    // the results
    vcl::TStringGrid* StringGrid1;    // hidden catalogue rows: description, table,
                                      // field, data flag, type
    vcl::TStringGrid* StringGrid2;    // hidden scratch of the refinement
    vcl::TStringGrid* StringGrid3;    // hidden words of a description
    vcl::TLabel* Label9;              // "Encontrada(s)"
    vcl::TEdit* Edit10;               // number of results
    vcl::TLabel* Label10;             // "ocorrência(s)"
    vcl::TGauge* Gauge1;              // progress of the search and of a column load
    vcl::TMemo* Memo1;                // the table's note, along the bottom
    vcl::TMemo* Memo2;                // the table's note, over the list's corner
    vcl::TLabel* Label7;              // "Variáveis selecionadas "
    // Slot k: label "k:" (Label2..Label6), read-only edit (Edit2..Edit6),
    // button "Vk" (SpeedButton11..SpeedButton15).
    std::array<vcl::TLabel*, kPickSlots> SlotLabels{};
    std::array<vcl::TEdit*, kPickSlots> SlotEdits{};
    std::array<vcl::TSpeedButton*, kPickSlots> SlotButtons{};
    vcl::TEdit* Edit7;           // hidden: the picked variable's table
    vcl::TEdit* Edit8;           // hidden: its field number (its dictionary line)
    vcl::TEdit* Edit9;           // hidden: the table loaded last
    vcl::TEdit* Edit12;          // hidden: its data flag
    vcl::TPopupMenu* PopupMenu1; // "Tipo de Seleção"
    vcl::TMenuItem* SeleaoporBasedeinformao1;
    vcl::TMenuItem* SeleaoporTema1;
    // The theme shortcut labels: Label1, Label8, Label11 .. Label15,
    // Label19 .. Label21.
    std::array<vcl::TLabel*, 10> ThemeLabels{};

    void FormCreate(vcl::TObject* Sender);
    // Activation: skipped once after a slot list window closed; the level's
    // catalogue (or the level put back when there is none), the sheet reset
    // to the level's template while no slot is in use, the lists loaded.
    void FormActivate(vcl::TObject* Sender);
    // The sheet reset to <folder>\<XlsTable>.xls (the data folder's, else
    // the application folder's); false after the message when it is missing
    // or unreadable.
    bool LoadSheetTemplate();
    // The pick of the selected row of the shown list: its table located
    // (the row click), then the pick itself.
    void SpeedButton4Click(vcl::TObject* Sender);
    // The pick of row `row` of the shown list (its catalogue columns in
    // StringGrid1): the checks, the aggregation question, the load into the
    // sheet and the slot shown. False when refused or not loaded.
    bool PickRow(int row);
    void SpeedButton6Click(vcl::TObject* Sender); // open the sheet
    void SpeedButton2Click(vcl::TObject* Sender); // clear the slots, reload the list
    void SpeedButton7Click(vcl::TObject* Sender); // reload the list, slots kept
    void SpeedButton1Click(vcl::TObject* Sender); // leave the window
    void SpeedButton8Click(vcl::TObject* Sender); // help
    void SpeedButton9Click(vcl::TObject* Sender); // the selection type menu
    void SlotButtonClick(int slot);               // V1..V5: the slot's list window
    void Button4Click(vcl::TObject* Sender);
    void Button5Click(vcl::TObject* Sender);
    void Edit1KeyPress(vcl::TObject* Sender, char16_t& Key);
    void StringGrid4Click(vcl::TObject* Sender);
    void StringGrid5Click(vcl::TObject* Sender);
    void StringGrid6DblClick(vcl::TObject* Sender);
    void StringGrid6MouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void SpeedButton16Click(vcl::TObject* Sender);
    void SeleaoporTema1Click(vcl::TObject* Sender);
    void SeleaoporBasedeinformao1Click(vcl::TObject* Sender);
    // The level or year list changed: another level's catalogue, or a
    // refusal with the level put back.
    void ComboBox1Change(vcl::TObject* Sender);
    void ThemeLabelClick(vcl::TLabel* label);
    void ThemeLabelMouseMove(vcl::TLabel* label);

    // The steps of the windows it opens (IndicatorWindowSteps): the slot
    // edits and labels emptied and hidden (the sheet's Clear), the search
    // count hidden or emptied, the window closed or hidden, the slot
    // controls' places and the slot edits' texts.
    void ClearSlotDisplay() override;
    void HideSearchCount() override;
    void ClearSearchCount() override;
    void CloseIfShown() override;
    void HideWindow() override;
    std::optional<QRect> SlotButtonOnScreen(int slot) const override;
    std::optional<QRect> SlotEditOnScreen(int slot) const override;
    QString SlotText(int slot) const override;
    // The slots, V buttons and their sheet labels hidden and emptied, the
    // legend emptied (the Clear command and "Calcula Indicador").
    void ClearSlots();

    CatalogueWindow& Catalogue() { return *catalogue_; }

private:
    // The level controls and names back on the current level (a catalogue
    // missing at activation).
    void restoreCurrentLevel();
    // The view reset to the full list: selections, notes, search mode.
    void resetView();
    std::unique_ptr<CatalogueWindow> catalogue_;
};

extern Tind* ind;

} // namespace census
