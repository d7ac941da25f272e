/*
 * Defines the null form pointer and a constructor that only sets Name.
 */
#include "shell/DESCSETOR.h"

namespace census {

TDesetor* Desetor = nullptr;

TDesetor::TDesetor(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Desetor"); }

} // namespace census
