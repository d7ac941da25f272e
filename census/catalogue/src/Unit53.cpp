/*
 * Gives a form its name; the global pointer starts null.
 */
#include "catalogue/Unit53.h"

namespace census {

TForm53* Form53 = nullptr;

TForm53::TForm53(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form53"); }

} // namespace census
