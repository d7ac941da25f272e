/*
 * Starts Form40 as null and constructs a form with only its name set.
 */
#include "shell/most_foto.h"

namespace census {

TForm40* Form40 = nullptr;

TForm40::TForm40(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form40"); }

} // namespace census
