#include "output/Unit46.h"

namespace census {

TForm46* Form46 = nullptr;

TForm46::TForm46(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form46"); }

} // namespace census
