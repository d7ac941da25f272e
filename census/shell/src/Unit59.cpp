#include "shell/Unit59.h"

namespace census {

TForm59* Form59 = nullptr;

TForm59::TForm59(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form59"); }

} // namespace census
