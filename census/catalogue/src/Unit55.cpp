/*
 * Gives a form its name; the global pointer starts null.
 */
#include "catalogue/Unit55.h"

namespace census {

TForm55* Form55 = nullptr;

TForm55::TForm55(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form55"); }

} // namespace census
