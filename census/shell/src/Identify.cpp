/*
 * Defines Form2, a bare named form, and its global pointer.
 */
#include "shell/Identify.h"

namespace census {

TForm2* Form2 = nullptr;

TForm2::TForm2(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form2"); }

} // namespace census
