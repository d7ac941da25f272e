/*
 * Defines the Form27 pointer, null at first, and names the form.
 */
#include "shell/Unit27.h"

namespace census {

TForm27* Form27 = nullptr;

TForm27::TForm27(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form27"); }

} // namespace census
