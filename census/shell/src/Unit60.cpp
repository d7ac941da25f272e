#include "shell/Unit60.h"

namespace census {

TForm60* Form60 = nullptr;

TForm60::TForm60(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form60"); }

} // namespace census
