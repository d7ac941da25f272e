#include "shell/Descricao.h"

namespace census {

Ttextosetor* textosetor = nullptr;

Ttextosetor::Ttextosetor(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("textosetor");
}

} // namespace census
