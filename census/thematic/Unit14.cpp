#include "thematic/Unit14.h"

namespace census {

TForm14* Form14 = nullptr;

TForm14::TForm14(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form14");
}

}  // namespace census
