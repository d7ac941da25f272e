#include "indicators/Grafico.h"

namespace census {

TFgrafico* Fgrafico = nullptr;

TFgrafico::TFgrafico(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Fgrafico"); }

} // namespace census
