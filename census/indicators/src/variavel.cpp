/*
 * Defines the form variable `vari1`, null at first, and its form's constructor.
 */
#include "indicators/variavel.h"

namespace census {

Tvari1* vari1 = nullptr;

Tvari1::Tvari1(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("vari1"); }

} // namespace census
