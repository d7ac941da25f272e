#include "shell/most_hist.h"

namespace census {

TForm41* Form41 = nullptr;

TForm41::TForm41(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form41"); }

} // namespace census
