/*
 * Gives a form its name; the global pointer starts null.
 */
#include "catalogue/Unit56.h"

namespace census {

TForm56* Form56 = nullptr;

TForm56::TForm56(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form56"); }

} // namespace census
