#include "shell/Unit13.h"

namespace census {

TForm13* Form13 = nullptr;

TForm13::TForm13(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form13"); }

} // namespace census
