/*
 * Builds a grey map window with a client image and a hidden second image, then sizes and places it
 * against other windows. FormCreate scales and places it from Form1, Form7 and the variable
 * window, so those must exist by then. FormActivate picks a size from the current width at each
 * activation.
 */
#include "output/Unit15.h"

#include "common/FormSupport.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"
#include "variables/VariableWindow.h"

namespace census {

TForm15* Form15 = nullptr;

namespace {
constexpr int kDesignWidth = 832, kDesignHeight = 653;
constexpr int kWorldWidth = 719, kWorldHeight = 577;
} // namespace

TForm15::TForm15(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form15");
    SetCaption(QStringLiteral("Form15"));
    SetColor(vcl::clGray);
    SetBounds(0, 0, kDesignWidth, kDesignHeight);
    Image1 = makeClientImage(this, QStringLiteral("Image1"), false);
    Image2 = new vcl::TImage(this);
    Image2->Name = QStringLiteral("Image2");
    Image2->SetParent(this);
    Image2->SetBounds(0, 0, 569, 425);
    Image2->SetVisible(false); // only a source of the map picture
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TForm15::FormCreate(vcl::TObject*)
{
    ScaleToForm(this, 6);
    const vcl::TRect v = VariableWindowBounds();
    SetLeft(v.Left);
    // The bottom edge lands 2 pixels above the summed heights of the variable window and Form1.
    // Height() is read after ScaleToForm, so the scaled size counts.
    SetTop(v.Height() + Form1->Height() - Height() - 2);
    Image2->SetLeft(Image1->Width() - Image2->Width());
    Image2->SetTop(Form7->Panel13->Height() + Form7->Panel14->Height() + 7);
}

void TForm15::FormActivate(vcl::TObject*)
{
    // Taken before any resizing: a width of 762 gives 1.249 and Form7's size, 763 gives 1.251 and
    // the fixed 719 by 577.
    const double r = Width() / 610.0;
    if (r < 1.25) {
        SetWidth(Form7->Width());
        SetHeight(Form7->Height());
    } else if (r < 1.5) {
        SetWidth(kWorldWidth);
        SetHeight(kWorldHeight);
    } else {
        SetWidth(Form7->Width() + 30);
        SetHeight(Form7->Height() + 30);
    }
}

} // namespace census
