/*
 * Gives a form its name; the global pointer starts null.
 */
#include "catalogue/Unit52.h"

namespace census {

TForm52* Form52 = nullptr;

TForm52::TForm52(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form52"); }

} // namespace census
