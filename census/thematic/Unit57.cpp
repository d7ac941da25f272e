/*
 * Defines a window without controls, known by its name alone.
 */
#include "thematic/Unit57.h"

namespace census {

TForm57* Form57 = nullptr;

TForm57::TForm57(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form57");
}

}  // namespace census
