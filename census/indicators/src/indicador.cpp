#include "indicators/indicador.h"

namespace census {

Tind* ind = nullptr;

Tind::Tind(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("ind"); }

} // namespace census
