#include "output/Unit17.h"

namespace census {

TForm17* Form17 = nullptr;

TForm17::TForm17(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form17"); }

} // namespace census
