// Indicator sheet (`Tfind`, form variable `find`): the sheet of the level's
// items with the picked variables V1-V5 in columns 3-7 and the user's
// indicator formulas right of them; loading a variable's column, repeating
// a formula down its column, going to the bottom or top of a column,
// clearing and going back.
#pragma once
#include "indicators/IndicatorSheetSteps.h"

#include <f1book/tf1book.h>
#include <vcl/buttons.h>
#include <vcl/dialogs.h>
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <array>
#include <optional>

namespace census {

class Tfind : public vcl::TForm, public IndicatorSheetSteps {
public:
    ~Tfind() override;
    explicit Tfind(vcl::TComponent* AOwner);

    vcl::TPanel* Panel1; // toolbar
    f1book::TF1Book* F1Book1;
    vcl::TLabel* Label1; // "Cada indicador é calculado para todos os ítens geográficos"
    vcl::TLabel* Label7; // "Variáveis selecionadas "
    // "Variável 1:".."Variável 5:" and the variables' descriptions.
    std::array<vcl::TLabel*, 5> SlotCaptions{};      // Label2..Label6
    std::array<vcl::TLabel*, 5> SlotLabels{};        // Label8..Label12
    std::array<vcl::TSpeedButton*, 5> SlotButtons{}; // SpeedButton13..SpeedButton17 "V1".."V5"
    vcl::TLabel* Label8;
    vcl::TLabel* Label9;
    vcl::TLabel* Label10;
    vcl::TLabel* Label11;
    vcl::TLabel* Label12;
    vcl::TEdit* Edit1; // hidden: the first result's column, read by the indicator commands
    vcl::TEdit* Edit2; // hidden: the first result's first cell text
    vcl::TEdit* Edit3;
    vcl::TEdit* Edit4;
    vcl::TSpeedButton* SpeedButton1;  // "Retorna à Tela Anterior"
    vcl::TSpeedButton* SpeedButton2;  // hidden: "limpa tabela "
    vcl::TSpeedButton* SpeedButton3;  // "Inclui Indicador no Sistema"
    vcl::TSpeedButton* SpeedButton4;  // "Informações sobre Indicador"
    vcl::TSpeedButton* SpeedButton5;  // "Repete Função na Coluna"
    vcl::TSpeedButton* SpeedButton6;  // to the bottom of the column
    vcl::TSpeedButton* SpeedButton7;  // to the top of the column
    vcl::TSpeedButton* SpeedButton8;  // "Imprime Planilha"
    vcl::TSpeedButton* SpeedButton9;  // "Ajuda"
    vcl::TSpeedButton* SpeedButton10; // "Mostra estatísticas das coluna desejada "
    vcl::TSpeedButton* SpeedButton11; // "Importa Indicador"
    vcl::TSpeedButton* SpeedButton12; // "X": "Fecha Janela"
    vcl::TSpeedButton* SpeedButton18; // "Mostra Gráfico da Área Selecionada"
    vcl::TSpeedButton* SpeedButton19; // "Grava Planilha Excel"
    vcl::TSaveDialog* SaveDialog2;
    vcl::TOpenDialog* OpenDialog1;
    vcl::TPrintDialog* PrintDialog1;

    // Loads the picked variable (the file-name state, `dictionaryLine` its
    // line in the dictionary, as the indicator window holds it) into column
    // `IndicatorColumn` + 2, summing into it when aggregating; names the table
    // in `loadedTable` and shows the load's progress in `progress`. Reports
    // through messages; false when nothing was loaded.
    bool LoadVariableColumn(const QString& dictionaryLine, vcl::TEdit* loadedTable, vcl::TGauge* progress);

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    // The windows that work on the sheet's columns leave with it.
    void FormHide(vcl::TObject* Sender);
    void FormResize(vcl::TObject* Sender);
    void SpeedButton1Click(vcl::TObject* Sender); // back
    void SpeedButton2Click(vcl::TObject* Sender); // clear
    // "Inclui Indicador no Sistema": the indicator columns into the level's
    // indicator table and dictionary, all checked before anything is
    // written; then the program works on that table.
    void SpeedButton3Click(vcl::TObject* Sender);
    // Naming: the column choice (imported sheet) or the legend; refused
    // before the first indicator has values.
    void SpeedButton4Click(vcl::TObject* Sender);
    void SpeedButton5Click(vcl::TObject* Sender);  // fill down
    void SpeedButton6Click(vcl::TObject* Sender);  // to the bottom
    void SpeedButton7Click(vcl::TObject* Sender);  // to the top
    void SpeedButton9Click(vcl::TObject* Sender);  // help
    void SpeedButton10Click(vcl::TObject* Sender); // the column statistics
    void SpeedButton4MouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void SpeedButton8Click(vcl::TObject* Sender);  // print the sheet
    void SpeedButton18Click(vcl::TObject* Sender); // chart of the selected block
    void SpeedButton19Click(vcl::TObject* Sender); // save the sheet as .XLS
    void SpeedButton11Click(vcl::TObject* Sender); // import a sheet

    // The last item row (`IndicatorColumnBase` + 4).
    static int LastItemRow();

    // The steps of the windows it opens (IndicatorSheetSteps): the legend
    // docked under it, the result texts and the note of the first result,
    // the slot buttons' places.
    void DockOnBottom(vcl::TForm* form) const override;
    QString ResultText(int column) override;
    void NoteFirstResult(int column, const QString& text) override;
    std::optional<QRect> SlotButtonOnScreen(int slot) const override;

private:
    // Connects the buttons that move the sheet to files, the printer and
    // the chart window.
    void WireSheetCommands();
    // Empties the sheet from row 3, column 3 to its last used cell and makes
    // row 4 of `activeColumn` the active cell in the preset decimal format.
    void PrepareDataArea(int activeColumn);
    // Hides and empties the slots' captions, descriptions and V buttons.
    void HideSlotDisplay();
};

extern Tfind* find;

} // namespace census
