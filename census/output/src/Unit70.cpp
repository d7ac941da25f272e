#include "output/Unit70.h"

namespace census {

TForm70* Form70 = nullptr;

TForm70::TForm70(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form70"); }

} // namespace census
