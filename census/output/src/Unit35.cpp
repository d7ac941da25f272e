/*
 * Prepares a grey layer legend window: a client image and three hidden controls that hold the look
 * of a legend, namely a bold title, a swatch and a text.
 */
#include "output/Unit35.h"

#include "common/FormSupport.h"

namespace census {

TForm35* Form35 = nullptr;

TForm35::TForm35(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form35");
    SetColor(vcl::clGray);
    SetBounds(0, 0, 222, 144);
    Image1 = makeClientImage(this, QStringLiteral("Image1"), true);
    Label3 = makeLabel(this, this, QStringLiteral("Label3"), QStringLiteral("Legenda das Camadas"), 32, 16);
    Label3->Font()->SetName(QStringLiteral("Arial"));
    Label3->Font()->SetStyle(vcl::fsBold);
    // Swatch and text share the top 48. The swatch ends at 16 + 17 = 33, which leaves 15 pixels
    // before the text at 48.
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 16, 48, 17, 10);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QString(), 48, 48);
    // The legend is drawn on the image; the template controls stay hidden.
    for (vcl::TControl* c : {static_cast<vcl::TControl*>(Label3), static_cast<vcl::TControl*>(Panel1),
                             static_cast<vcl::TControl*>(Label1)})
        c->SetVisible(false);
}

} // namespace census
