/*
 * Defines the Form43 pointer, null at first, and names the form.
 */
#include "shell/Unit43.h"

namespace census {

TForm43* Form43 = nullptr;

TForm43::TForm43(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form43"); }

} // namespace census
