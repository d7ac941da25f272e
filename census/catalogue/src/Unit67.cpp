#include "catalogue/Unit67.h"

namespace census {

TForm67* Form67 = nullptr;

TForm67::TForm67(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form67"); }

} // namespace census
