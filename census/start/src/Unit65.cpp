/*
 * Creates a form whose constructor sets only its name.
 */
#include "start/Unit65.h"

namespace census {

TForm65* Form65 = nullptr;

TForm65::TForm65(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form65"); }

} // namespace census
