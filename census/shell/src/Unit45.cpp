/*
 * Defines the Form45 pointer, null at first, and names the form.
 */
#include "shell/Unit45.h"

namespace census {

TForm45* Form45 = nullptr;

TForm45::TForm45(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form45"); }

} // namespace census
