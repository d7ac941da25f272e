/*
 * Starts Form39 as null and constructs a form with only its name set.
 */
#include "shell/nomefotos.h"

namespace census {

TForm39* Form39 = nullptr;

TForm39::TForm39(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form39"); }

} // namespace census
