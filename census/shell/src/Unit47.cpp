/*
 * Defines the Form47 pointer, null at first, and names the form.
 */
#include "shell/Unit47.h"

namespace census {

TForm47* Form47 = nullptr;

TForm47::TForm47(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form47"); }

} // namespace census
