#include "thematic/Unit18.h"

namespace census {

TForm18* Form18 = nullptr;

TForm18::TForm18(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form18");
}

}  // namespace census
