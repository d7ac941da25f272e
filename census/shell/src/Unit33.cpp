/*
 * Defines the Form33 pointer, null at first, and names the form.
 */
#include "shell/Unit33.h"

namespace census {

TForm33* Form33 = nullptr;

TForm33::TForm33(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form33"); }

} // namespace census
