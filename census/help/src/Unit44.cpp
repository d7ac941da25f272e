/*
 * Builds the about box in code: the constructor places the picture, labels and button at fixed
 * pixel positions, and the button closes the window.
 */
#include "help/Unit44.h"

#include "common/FormSupport.h"
#include "shell/ToolbarTable.h"

#include <QImage>

namespace census {

// The constructor does not set this pointer; it stays null until other code assigns the form,
// which must happen before Sobre1Click uses it.
TForm44* Form44 = nullptr;

TForm44::TForm44(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form44");
    SetCaption(QStringLiteral("Sobre VIRDANTEX "));
    SetBorderStyle(vcl::bsToolWindow);
    SetClientSize(420, 180);
    Image1 = placedControl<vcl::TImage>(this, this, QStringLiteral("Image1"), 12, 12, 64, 64);
    // The program's picture: the icon theme's "about" picture.
    const QString picture = ToolbarIconFile(QStringLiteral("help-about"));
    const QImage image(picture);
    // The image is null when the file is missing or cannot be decoded; Image1 then stays empty and
    // the rest is still built.
    if (!image.isNull()) {
        Image1->Picture()->Bitmap()->setImage(image);
        Image1->SetStretch(true);
    }
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("VIRDANTEX"), 92, 14);
    Label2 = makeLabel(this, this, QStringLiteral("Label2"),
                       QStringLiteral("Sistema de Recuperação de Informações Georreferenciadas"), 92, 36);
    Label3 = makeLabel(this, this, QStringLiteral("Label3"),
                       QStringLiteral("Velquara - Instituto de Estatística e Cartografia"), 92, 58);
    Label4 = makeLabel(this, this, QStringLiteral("Label4"), QStringLiteral("Versão 4.0"), 92, 80);
    Label5 = makeLabel(this, this, QStringLiteral("Label5"), QStringLiteral("A"), 92, 102);
    Label5->SetVisible(false);
    // Centred: (420 - 75) / 2 gives 172.
    Button1 = placedControl<vcl::TButton>(this, this, QStringLiteral("Button1"), 172, 140, 75, 25);
    Button1->SetCaption(QStringLiteral("OK"));
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
    // Enter and Esc both press this button.
    Button1->Default = true;
    Button1->Cancel = true;
}

void TForm44::Button1Click(vcl::TObject*) { Close(); }

} // namespace census
