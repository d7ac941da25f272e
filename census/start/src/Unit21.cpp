/*
 * Borderless navy window that gates the start: creation ends the program when the screen is above
 * 96 pixels per inch, activation turns away narrow screens, and a screen that passes brings up
 * Splash, which Form22's constructor sets.
 */
#include "start/Unit21.h"

#include "common/FormSupport.h"

#include <vcl/dialogs.h>

namespace census {

TForm21* Form21 = nullptr;

TForm21::TForm21(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form21");
    SetBorderStyle(vcl::bsNone);
    SetClientSize(392, 273);
    SetColor(vcl::clNavy);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TForm21::FormCreate(vcl::TObject*)
{
    if (vcl::Screen->PixelsPerInch() > 96) {
        vcl::ShowMessage(
            QStringLiteral("Configurar tamanho de fonte para fontes pequenas no painel de controle, video."));
        Refused = true;
        vcl::Application->Terminate();
        return;
    }
    CentreOnScreen(this);
}

void TForm21::FormActivate(vcl::TObject*)
{
    // 800 / 610 is about 1.31 and passes; 640 / 610 is about 1.05 and does not.
    const double ratio = vcl::Screen->Width() / 610.0;
    if (ratio < 1.25) {
        vcl::ShowMessage(QStringLiteral(
            "Configurar área de tela para (800 X 600) ou (1024 X 768) no painel de controle, video."));
        Close();
        return;
    }
    if (Splash) Splash->Show();
}

} // namespace census
