#include "shell/Unit61.h"

namespace census {

TForm61* Form61 = nullptr;

TForm61::TForm61(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form61"); }

} // namespace census
