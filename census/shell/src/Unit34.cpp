/*
 * Defines the Form34 pointer, null at first, and names the form.
 */
#include "shell/Unit34.h"

namespace census {

TForm34* Form34 = nullptr;

TForm34::TForm34(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form34"); }

} // namespace census
