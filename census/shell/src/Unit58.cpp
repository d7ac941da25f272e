#include "shell/Unit58.h"

namespace census {

TForm58* Form58 = nullptr;

TForm58::TForm58(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form58"); }

} // namespace census
