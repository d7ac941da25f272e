// Category legend (`TForm29`, form variable `Form29`, caption "Legenda"):
// the legend of a categorical map; the painter adds one row per category.
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <vector>

#include <QList>

namespace census {

class TForm29 : public vcl::TForm {
public:
    explicit TForm29(vcl::TComponent* AOwner);
    vcl::TImage* Image1; // fills the window, transparent
    vcl::TEdit* Edit1;   // "Variável"
    vcl::TMemo* Memo1;   // description of the painted variable
    vcl::TEdit* Edit2;   // "Categoriais"
    vcl::TLabel* Label5; // "Obs:"
    // The design of one row (name, count, colour box); hidden by the painter.
    vcl::TLabel* Label1;
    vcl::TLabel* Label6;
    vcl::TPanel* Panel1;
    // Hidden; the printed legend shows Label3 and Label4 in place of the
    // two edits.
    vcl::TLabel* Label2;
    vcl::TLabel* Label3; // "Variável"
    vcl::TLabel* Label4; // "Categorias"
    vcl::TButton* Button1;

    // The printed legend's captions: Memo1, Label3 "Variáveis" and Label4
    // "Categorias" shown in place of the two edits.
    void ShowPrintCaptions();
    // After printing: Label2 to Label4 hidden, the edits and Memo1 shown.
    void HidePrintCaptions();

    // One legend row: colour box, name and count.
    struct Row {
        vcl::TPanel* colour;
        vcl::TLabel* name;
        vcl::TLabel* count;
    };
    std::vector<Row> Rows;
    // Hides every row of the last paint.
    void HideRows();
    // Adds a row below the others.
    void AddRow(std::uint32_t colour, const QString& name, int count);

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);

private:
    int shownRows_ = 0;
};

extern TForm29* Form29;

// The statistics of the mapped variable (`Form14`) and the legend closed
// when shown.
void CloseMapStatistics();
// The legend shown or hidden.
void ShowCategoryLegend(bool shown);
// The legend first, then its text controls (Memo1, Edit1, Edit2): the legend
// image is taken from it. None before the legend is made.
QList<vcl::TControl*> CategoryLegendControls();
// Its printed captions shown (true), or its own title controls back after
// printing (false).
void SetCategoryLegendPrintCaptions(bool printing);

} // namespace census
