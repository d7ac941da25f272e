/*
 * Builds a bare, named form; the constructor does not assign Form31.
 */
#include "catalogue/Unit31.h"

namespace census {

TForm31* Form31 = nullptr;

TForm31::TForm31(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form31");
}

}  // namespace census
