#include "output/Unit63.h"

namespace census {

TForm63* Form63 = nullptr;

TForm63::TForm63(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form63"); }

} // namespace census
