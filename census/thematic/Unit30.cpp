/*
 * Defines a bare window whose constructor sets just its name.
 */
#include "thematic/Unit30.h"

namespace census {

TForm30* Form30 = nullptr;

TForm30::TForm30(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form30");
}

}  // namespace census
