#include "shell/Unit6.h"

namespace census {

TForm6* Form6 = nullptr;

TForm6::TForm6(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form6"); }

} // namespace census
