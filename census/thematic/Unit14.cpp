/*
 * Builds a small statistics window with a read-only memo and five captioned value panels, and ties
 * its events to the shared windows. On creation it is placed from the sizes of rea and Form1, and
 * on activation it focuses Button1. Pointer movement over it sets the variable list back to
 * HintGridRow, empties a panel of Form7 and hides Form58 and Form60.
 */
#include "thematic/Unit14.h"

#include "shell/FormSupport.h"
#include "shell/StarterMap.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"
#include "thematic/procura.h"

namespace census {

TForm14* Form14 = nullptr;

void PlaceUnderVariableWindow(vcl::TForm* form)
{
    // Only sizes are read, so rea and Form1 must exist by now but their positions do not count. A
    // form 260 wide with a rea 600 wide gets Left 170.
    form->SetLeft((rea->Width() - form->Width()) / 2);
    form->SetTop(rea->Height() + Form1->Height() - form->Height() - 2);
}

TForm14::TForm14(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form14");
    SetCaption(QStringLiteral("Estatísticas"));
    SetBorderStyle(vcl::bsToolWindow);
    SetClientSize(258, 222);
    Label8 = makeLabel(this, this, QStringLiteral("Label8"), QStringLiteral("Estatísticas da Distribuição da Variável"), 8, 4);
    Memo1 = new vcl::TMemo(this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->SetParent(this);
    Memo1->SetBounds(8, 22, 242, 40);
    Memo1->SetReadOnly(true);
    const char* captions[] = {"Mínimo", "Máximo", "Média", "Desvio Padrão", "Coef. de Variação %"};
    vcl::TPanel** panels[] = {&Panel1, &Panel2, &Panel3, &Panel4, &Panel5};
    // Rows are 28 apart, so the fifth panel spans 182 to 204, inside the client height of 222.
    for (int i = 0; i < 5; ++i) {
        makeLabel(this, this, QStringLiteral("Caption%1").arg(i + 1), QString::fromUtf8(captions[i]), 8, 74 + i * 28);
        *panels[i] = makePanel(this, this, QStringLiteral("Panel%1").arg(i + 1), 130, 70 + i * 28, 120, 22);
        (*panels[i])->SetAlignment(vcl::taRightJustify);
    }
    Button1 = new vcl::TButton(this);
    Button1->Name = QStringLiteral("Button1");
    Button1->SetParent(this);
    // One pixel in size, it gives FormActivate a place for the focus away from the memo.
    Button1->SetBounds(0, 0, 1, 1);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
}

void TForm14::FormCreate(vcl::TObject*)
{
    PlaceUnderVariableWindow(this);
}

void TForm14::FormActivate(vcl::TObject*)
{
    Button1->SetFocus();
}

void TForm14::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    rea->VisibleList()->SetRow(HintGridRow);
    Form7->Panel3->SetCaption(QString());
    Form58->Hide();
    Form60->Hide();
}

}  // namespace census
