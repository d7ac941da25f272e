#include "output/Unit35.h"

namespace census {

TForm35* Form35 = nullptr;

TForm35::TForm35(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form35"); }

} // namespace census
