/*
 * Sets up a grey legend window with a client image and one label. The label gets its text and bold
 * white Arial font although it is then hidden; no drawing happens here.
 */
#include "output/Unit37.h"

#include "common/FormSupport.h"

namespace census {

TForm37* Form37 = nullptr;

TForm37::TForm37(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form37");
    SetColor(vcl::clGray);
    SetBounds(0, 0, 249, 199);
    Image1 = makeClientImage(this, QStringLiteral("Image1"), false);
    Label13 = makeLabel(this, this, QStringLiteral("Label13"), QStringLiteral("Variável  :     "), 8, 8);
    Label13->Font()->SetName(QStringLiteral("Arial"));
    Label13->Font()->SetStyle(vcl::fsBold);
    Label13->Font()->SetColor(vcl::clWhite);
    // The legend is drawn on the image.
    Label13->SetVisible(false);
}

} // namespace census
