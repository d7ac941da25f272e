// Legenda do Cartograma (`TForm10`, form variable `Form10`): the legend of
// the painted numeric map: the variable's caption, one row per class with
// its colour box and limits, the "Outros" row and the count column. Each
// activation after a paint lays the class rows out again from the
// class-limit store and copies them into the map window's legend box, so
// both legends show the same rows.
#pragma once
#include "common/LegendRows.h"

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm10 : public vcl::TForm {
public:
    explicit TForm10(vcl::TComponent* AOwner);

    vcl::TLabel* Label13; // "Variável :"
    vcl::TMemo* Memo1;    // the variable's caption
    vcl::TLabel* Label14; // hidden: the caption too
    // The caption line: " em " and the unit of the painted variable.
    vcl::TPanel* Panel3;
    vcl::TLabel* Label8; // "Faixas"
    // Class rows 1 to 5: colour boxes Panel1, Panel2, Panel4, Panel5, Panel6;
    // lower texts Label2, Label4, Label6, Label10, Label9 ("= ou >");
    // separators Label15 .. Label19; upper texts Label3, Label5, Label7,
    // Label11, Label12.
    vcl::TPanel* ClassSwatches[5];
    vcl::TLabel* LowerLabels[5];
    vcl::TLabel* DashLabels[5];
    vcl::TLabel* UpperLabels[5];
    // The count column: Label21 "Obs." heads it, Label22 .. Label26 count
    // classes 1 to 5, Label27 the others row (Label1 and its white Panel7).
    vcl::TLabel* Label1;
    vcl::TLabel* Label21;
    vcl::TLabel* Label22;
    vcl::TLabel* Label23;
    vcl::TLabel* Label24;
    vcl::TLabel* Label25;
    vcl::TLabel* Label26;
    vcl::TLabel* Label27;
    vcl::TPanel* Panel7;
    vcl::TPanel* Panel8; // "município novo", hidden
    vcl::TLabel* Label20;
    vcl::TButton* Button1; // 1 x 1, takes the focus
    // Label21 .. Label27 by number.
    vcl::TLabel* CountLabel(int n) const;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);

    // Writes `rows` into this window and into the map window's legend box.
    void ShowRows(const LegendRows& rows);
    // Writes the unit line of the variable's `unit` (" em " and the unit)
    // into this window and into the map window's legend box: the one text
    // every legend and page shows.
    void ShowUnit(const QString& unit);
    // The rows of the painted map from the class-limit store (`Form3`) and
    // `ClassCount`; with user ranges on a variable in hundredths the first
    // row takes the ranges window's first range.
    static LegendRows StoredRows();
};

extern TForm10* Form10;

// The hover reset of the windows over the map: the variable window's list
// back on the painted variable's row, the map's hint line cleared and the
// hint strips Form58 and Form60 hidden.
void HoverReset();

} // namespace census
