/*
 * Starts the form variable as null; construction only names the form.
 */
#include "catalogue/tabjunta.h"

namespace census {

Tjunta* junta = nullptr;

Tjunta::Tjunta(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("junta"); }

} // namespace census
