/*
 * Holds the form variable, null at first, and names the form.
 */
#include "catalogue/pasta.h"

namespace census {

TForm20* Form20 = nullptr;

TForm20::TForm20(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form20"); }

} // namespace census
