#include "catalogue/Unit68.h"

namespace census {

TForm68* Form68 = nullptr;

TForm68::TForm68(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form68"); }

} // namespace census
