#include "output/Unit15.h"

namespace census {

TForm15* Form15 = nullptr;

TForm15::TForm15(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form15"); }

} // namespace census
