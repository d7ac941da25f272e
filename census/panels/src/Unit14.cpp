/*
 * Builds the window with the statistics of the mapped variable, and holds two helpers that work on
 * whatever form they are given: one places it against the window `rea`, the other lays out a memo,
 * five captioned panels and a button. The values themselves are not computed here.
 */
#include "panels/Unit14.h"

#include "common/FormSupport.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"
#include "variables/procura.h"

namespace census {

TForm14* Form14 = nullptr;

// Centred on the width of `rea`, with the bottom edge 2 pixels above the summed heights of Form1
// and `rea`: heights 60 and 500 and a form 250 high give a top of 308 and a bottom of 558.
void PlaceUnderVariableWindow(vcl::TForm* form)
{
    form->SetLeft((rea->Width() - form->Width()) / 2);
    form->SetTop(rea->Height() + Form1->Height() - form->Height() - 2);
}

// Positions follow from `width`: with 258 the memo and the panels both end at 250. The fifth panel
// spans 182 to 204, so the form needs at least that client height. The controls are owned by
// `form`.
StatisticsLayout BuildStatisticsLayout(vcl::TForm* form, const char* const (&captions)[5], int width)
{
    StatisticsLayout l;
    l.memo = new vcl::TMemo(form);
    l.memo->Name = QStringLiteral("Memo1");
    l.memo->SetParent(form);
    l.memo->SetBounds(8, 22, width - 16, 40);
    l.memo->SetReadOnly(true);
    for (int i = 0; i < 5; ++i) {
        makeLabel(form, form, QStringLiteral("Caption%1").arg(i + 1), QString::fromUtf8(captions[i]), 8,
                  74 + i * 28);
        l.panels[i] =
            makePanel(form, form, QStringLiteral("Panel%1").arg(i + 1), width - 128, 70 + i * 28, 120, 22);
        l.panels[i]->SetAlignment(vcl::taRightJustify);
    }
    l.button = new vcl::TButton(form);
    l.button->Name = QStringLiteral("Button1");
    l.button->SetParent(form);
    l.button->SetBounds(0, 0, 1, 1);
    return l;
}

TForm14::TForm14(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form14");
    SetCaption(QStringLiteral("Estatísticas"));
    SetBorderStyle(vcl::bsToolWindow);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetClientSize(258, 222);
    Label8 = makeLabel(this, this, QStringLiteral("Label8"),
                       QStringLiteral("Estatísticas da Distribuição da Variável"), 8, 4);
    const char* const captions[] = {"Mínimo", "Máximo", "Média", "Desvio Padrão", "Coef. de Variação %"};
    BuildStatisticsWindow(this, captions, 258);
}

void TForm14::FormCreate(vcl::TObject*) { PlaceUnderVariableWindow(this); }

void TForm14::FormActivate(vcl::TObject*) { Button1->SetFocus(); }

void TForm14::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int) { HoverReset(); }

} // namespace census
