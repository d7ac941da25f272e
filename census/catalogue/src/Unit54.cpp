/*
 * Gives a form its name; the global pointer starts null.
 */
#include "catalogue/Unit54.h"

namespace census {

TForm54* Form54 = nullptr;

TForm54::TForm54(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form54"); }

} // namespace census
