/*
 * Builds the window captioned "Variáveis", whose panel holds nine limit edits laid out in five
 * rows, each with a colour swatch at its right. The constructor creates the controls and hooks
 * FormCreate to OnCreate, which sets the shared RampStartColor and places the window under Form1.
 * LimitEdit and Swatch then hand out the controls by number.
 */
#include "shell/faixas.h"

#include "common/FormSupport.h"
#include "shell/StarterMap.h"

namespace census {

TForm3* Form3 = nullptr;

TForm3::TForm3(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form3");
    SetCaption(QStringLiteral("Variáveis"));
    Edit16 = makeEdit(this, this, QStringLiteral("Edit16"), false);
    // The design size of the panel hides the limits and colours it holds.
    Panel3 = makePanel(this, this, QStringLiteral("Panel3"), 0, 0, 129, 17);
    makeLabel(this, Panel3, QStringLiteral("Label8"), QStringLiteral("Faixas"), 4, 20);
    makeLabel(this, Panel3, QStringLiteral("Label7"), QStringLiteral("Cartograma"), 60, 20);
    vcl::TEdit** edits[] = {&Edit7, &Edit8, &Edit9, &Edit10, &Edit11, &Edit12, &Edit13, &Edit14, &Edit15};
    for (int i = 0; i < 9; ++i) {
        *edits[i] = makeEdit(this, Panel3, QStringLiteral("Edit%1").arg(i + 7), true);
        (*edits[i])->SetBounds(20 + (i % 2) * 60, 40 + (i / 2) * 22, 56, 21);
    }
    for (int r = 1; r <= 4; ++r)
        makeLabel(this, Panel3, QStringLiteral("RowLabel%1").arg(r), QString::number(r), 4, 18 + r * 22);
    makeLabel(this, Panel3, QStringLiteral("Label9"), QStringLiteral("acima de"), 4, 128);
    // Number 3 is skipped because Panel3 is the container of these swatches.
    vcl::TPanel** panels[] = {&Panel1, &Panel2, &Panel4, &Panel5, &Panel6};
    const int numbers[] = {1, 2, 4, 5, 6};
    for (int i = 0; i < 5; ++i)
        *panels[i] =
            makePanel(this, Panel3, QStringLiteral("Panel%1").arg(numbers[i]), 140, 40 + i * 22, 20, 20);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
}

// n is the number in the edit's name, 7 to 15.
vcl::TEdit* TForm3::LimitEdit(int n) const
{
    vcl::TEdit* const edits[] = {Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13, Edit14, Edit15};
    return edits[n - 7];
}

// classNumber runs from 1 to 5 and is not the panel's number: class 3 gives Panel4.
vcl::TPanel* TForm3::Swatch(int classNumber) const
{
    vcl::TPanel* const panels[] = {Panel1, Panel2, Panel4, Panel5, Panel6};
    return panels[classNumber - 1];
}

void TForm3::FormCreate(vcl::TObject*)
{
    // Created after the toolbar window, so this is the start colour in force.
    RampStartColor = 0xFFFF00;
    // Height and top add up to the screen height, so the window ends at the screen's bottom edge;
    // Form1 must exist by now.
    SetHeight(vcl::Screen->Height() - Form1->Height());
    SetTop(Form1->Height());
    SetLeft(Form1->Left());
}

} // namespace census
