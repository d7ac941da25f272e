/*
 * Starts demo1 as null and constructs a form with only its name set.
 */
#include "shell/tutorial.h"

namespace census {

Tdemo1* demo1 = nullptr;

Tdemo1::Tdemo1(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("demo1"); }

} // namespace census
