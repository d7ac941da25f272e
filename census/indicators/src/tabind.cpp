#include "indicators/tabind.h"

namespace census {

Tfind* find = nullptr;

Tfind::Tfind(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("find"); }

} // namespace census
