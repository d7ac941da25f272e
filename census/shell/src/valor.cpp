#include "shell/valor.h"

namespace census {

TForm8* Form8 = nullptr;

TForm8::TForm8(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form8"); }

} // namespace census
