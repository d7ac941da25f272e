/*
 * Gives a form its name; the global pointer starts null.
 */
#include "catalogue/Unit51.h"

namespace census {

Tformula1* formula1 = nullptr;

Tformula1::Tformula1(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("formula1"); }

} // namespace census
