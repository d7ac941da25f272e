/*
 * Defines the Form48 pointer, null at first, and names the form.
 */
#include "shell/Unit48.h"

namespace census {

TForm48* Form48 = nullptr;

TForm48::TForm48(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form48"); }

} // namespace census
