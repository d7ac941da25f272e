/*
 * Keeps the form pointer, initially null, and names each instance.
 */
#include "catalogue/selmunvar.h"

namespace census {

Tsele* sele = nullptr;

Tsele::Tsele(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("sele"); }

} // namespace census
