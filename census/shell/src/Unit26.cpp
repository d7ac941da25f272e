/*
 * Defines the Form26 pointer, null at first, and names the form.
 */
#include "shell/Unit26.h"

namespace census {

TForm26* Form26 = nullptr;

TForm26::TForm26(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form26"); }

} // namespace census
