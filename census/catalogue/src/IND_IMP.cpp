/*
 * Builds a form with just a name; whoever creates it must set indimp.
 */
#include "catalogue/IND_IMP.h"

namespace census {

Tindimp* indimp = nullptr;

Tindimp::Tindimp(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("indimp"); }

} // namespace census
