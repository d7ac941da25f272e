/*
 * Shows a small legend window that may belong to a comparison window, its owner. With such an
 * owner it docks in that window's bottom right corner when activated, and closing the legend
 * closes the owner too; without one it does neither.
 */
#include "output/Unit17.h"

#include "common/FormSupport.h"

namespace census {

TForm17* Form17 = nullptr;

// Comparison is null when the owner is null or not a form, so the handlers test it before use.
TForm17::TForm17(vcl::TComponent* AOwner) : vcl::TForm(AOwner), Comparison(dynamic_cast<vcl::TForm*>(AOwner))
{
    Name = QStringLiteral("Form17");
    SetCaption(QStringLiteral("Form17"));
    SetColor(vcl::clGray);
    SetBorderStyle(vcl::bsSizeToolWin);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetBounds(0, 0, 250, 200);
    Image1 = makeClientImage(this, QStringLiteral("Image1"), true);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Variável :"), 8, 8);
    Label1->Font()->SetColor(vcl::clWhite);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
}

void TForm17::FormCreate(vcl::TObject*) {}

void DockAtBottomRight(vcl::TForm* legend, const vcl::TForm* window)
{
    // The right edges coincide: a window at left 100 and 719 wide puts a legend 250 wide at 100 +
    // 719 - 250 = 569.
    legend->SetLeft(window->Left() + window->Width() - legend->Width());
    legend->SetTop(window->Top() + window->Height() - legend->Height());
}

void TForm17::FormActivate(vcl::TObject*)
{
    if (Comparison) DockAtBottomRight(this, Comparison);
}

void TForm17::FormClose(vcl::TObject*, vcl::TCloseAction&)
{
    // TForm25 hides its legends on closing instead of closing them, so the two close handlers do
    // not call each other in a loop.
    if (Comparison && Comparison->Visible()) Comparison->Close();
}

void ShowVariablePicture()
{
    if (Form17) Form17->Show();
}

} // namespace census
