/*
 * Gives a form its name; the global pointer starts null.
 */
#include "catalogue/Unit50.h"

namespace census {

TForm50* Form50 = nullptr;

TForm50::TForm50(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form50"); }

} // namespace census
