/*
 * Starts selecao as null and constructs a form with only its name set.
 */
#include "shell/subalt.h"

namespace census {

Tselecao* selecao = nullptr;

Tselecao::Tselecao(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("selecao"); }

} // namespace census
