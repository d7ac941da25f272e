#include "catalogue/UF.h"

namespace census {

TForm24* Form24 = nullptr;

TForm24::TForm24(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form24"); }

} // namespace census
