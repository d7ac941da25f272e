/*
 * Defines the Form62 pointer, null at first, and names the form.
 */
#include "shell/Unit62.h"

namespace census {

TForm62* Form62 = nullptr;

TForm62::TForm62(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form62"); }

} // namespace census
