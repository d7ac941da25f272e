/*
 * Builds a borderless strip that stays on top, filled by one panel, and shows or hides it
 * according to the text and width given.
 */
#include "shell/HintStrip.h"

#include "common/FormSupport.h"

namespace census {

THintStrip::THintStrip(vcl::TComponent* AOwner, const QString& name, vcl::TColor colour, bool leftAligned)
    : vcl::TForm(AOwner)
{
    Name = name;
    SetBorderStyle(vcl::bsNone);
    SetFormStyle(vcl::fsStayOnTop);
    SetClientSize(529, 16);
    Panel2 = makePanel(this, this, QStringLiteral("Panel2"), 0, 0, 529, 16);
    Panel2->SetAlign(vcl::alClient);
    Panel2->SetBevelInner(vcl::bvRaised);
    Panel2->SetBevelOuter(vcl::bvLowered);
    Panel2->SetColor(colour);
    if (leftAligned) Panel2->SetAlignment(vcl::taLeftJustify);
}

void THintStrip::ShowText(const QString& text, int left, int top, int width, int minWidth)
{
    Panel2->SetCaption(text);
    SetBounds(left, top, width, Height());
    // Caption and bounds are already set here, so a hidden strip carries them too; a width equal
    // to minWidth hides it.
    if (!text.isEmpty() && width > minWidth)
        Show();
    else
        Hide();
}

} // namespace census
