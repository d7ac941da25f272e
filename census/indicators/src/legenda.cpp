#include "indicators/legenda.h"

namespace census {

Tfleg* fleg = nullptr;

Tfleg::Tfleg(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("fleg"); }

} // namespace census
