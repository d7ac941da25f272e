#include "shell/Unit9.h"

namespace census {

TForm9* Form9 = nullptr;

TForm9::TForm9(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form9"); }

void TForm9::LoadNameList() {}

} // namespace census
