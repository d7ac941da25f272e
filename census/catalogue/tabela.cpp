/*
 * Sets up an empty named form and its initially null variable.
 */
#include "catalogue/tabela.h"

namespace census {

TForm4* Form4 = nullptr;

TForm4::TForm4(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form4");
}

}  // namespace census
