/*
 * Defines the Form19 pointer, null at first, and names the form.
 */
#include "shell/Unit19.h"

namespace census {

TForm19* Form19 = nullptr;

TForm19::TForm19(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form19"); }

} // namespace census
