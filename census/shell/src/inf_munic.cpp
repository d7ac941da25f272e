/*
 * Starts Form38 as null and constructs a form with only its name set.
 */
#include "shell/inf_munic.h"

namespace census {

TForm38* Form38 = nullptr;

TForm38::TForm38(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form38"); }

} // namespace census
