// Statistics of the mapped variable (`TForm14`, form variable `Form14`,
// caption "Estatísticas"): minimum, maximum, mean, standard deviation and
// coefficient of variation, written by the numeric painter.
#pragma once

#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm14 : public vcl::TForm {
public:
    explicit TForm14(vcl::TComponent* AOwner);
    vcl::TLabel* Label8;
    vcl::TMemo* Memo1;     // the variable's caption
    vcl::TPanel* Panel1;   // "Mínimo"
    vcl::TPanel* Panel2;   // "Máximo"
    vcl::TPanel* Panel3;   // "Média"
    vcl::TPanel* Panel4;   // "Desvio Padrão"
    vcl::TPanel* Panel5;   // "Coef. de Variação %"
    vcl::TButton* Button1; // takes the focus

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
};

extern TForm14* Form14;

// The statistics layout, shared with the column statistics: the caption
// memo, five labelled value panels (right-aligned) and the 1-pixel button
// that takes the focus. `captions` label the panels; `width` is the window's
// client width.
struct StatisticsLayout {
    vcl::TMemo* memo;
    vcl::TPanel* panels[5];
    vcl::TButton* button;
};
StatisticsLayout BuildStatisticsLayout(vcl::TForm* form, const char* const (&captions)[5], int width);

// A statistics window made on the layout: its Memo1, Panel1..Panel5 and
// Button1 are the layout's controls, and its creation, activation and
// mouse-move events call its FormCreate, FormActivate and FormMouseMove.
template <class StatisticsWindow>
void BuildStatisticsWindow(StatisticsWindow* form, const char* const (&captions)[5], int width)
{
    const StatisticsLayout l = BuildStatisticsLayout(form, captions, width);
    form->Memo1 = l.memo;
    vcl::TPanel** panels[] = {&form->Panel1, &form->Panel2, &form->Panel3, &form->Panel4, &form->Panel5};
    for (int i = 0; i < 5; ++i) *panels[i] = l.panels[i];
    form->Button1 = l.button;
    form->OnCreate = [form](vcl::TObject* s) { form->FormCreate(s); };
    form->OnActivate = [form](vcl::TObject* s) { form->FormActivate(s); };
    form->OnMouseMove = [form](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        form->FormMouseMove(s, sh, x, y);
    };
}

// Places a window centred under the variable window, its bottom just above
// the bottom of the screen column.
void PlaceUnderVariableWindow(vcl::TForm* form);

} // namespace census
