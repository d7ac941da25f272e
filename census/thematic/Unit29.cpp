/*
 * Defines a window that so far sets only its name.
 */
#include "thematic/Unit29.h"

namespace census {

TForm29* Form29 = nullptr;

TForm29::TForm29(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form29");
}

}  // namespace census
