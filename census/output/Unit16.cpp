/*
 * Constructs the window with only its name set.
 */
#include "output/Unit16.h"

namespace census {

TForm16* Form16 = nullptr;

TForm16::TForm16(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form16");
}

}  // namespace census
