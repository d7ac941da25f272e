/*
 * Gives a form its name; the global pointer starts null.
 */
#include "catalogue/Unit66.h"

namespace census {

TForm66* Form66 = nullptr;

TForm66::TForm66(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form66"); }

} // namespace census
