/*
 * Builds the borderless, maximized background that Form22 shows and Temas1Click closes.
 */
#include "start/Unit49.h"

namespace census {

TForm49* Form49 = nullptr;

TForm49::TForm49(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form49");
    SetCaption(QStringLiteral("Form49"));
    SetBorderStyle(vcl::bsNone);
    SetWindowState(vcl::wsMaximized);
}

} // namespace census
