/*
 * Defines the Form44 pointer, null at first, and names the form.
 */
#include "shell/Unit44.h"

namespace census {

TForm44* Form44 = nullptr;

TForm44::TForm44(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form44"); }

} // namespace census
