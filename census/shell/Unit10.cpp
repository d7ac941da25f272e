/*
 * Creates a form that is given only its name here.
 */
#include "shell/Unit10.h"

namespace census {

TForm10* Form10 = nullptr;

TForm10::TForm10(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form10");
}

}  // namespace census
