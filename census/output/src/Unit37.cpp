#include "output/Unit37.h"

namespace census {

TForm37* Form37 = nullptr;

TForm37::TForm37(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form37"); }

} // namespace census
