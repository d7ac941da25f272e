/*
 * Defines the textosetor form, which holds one edit box, and its global pointer, null at start.
 */
#include "shell/Descricao.h"

#include "common/FormSupport.h"

namespace census {

Ttextosetor* textosetor = nullptr;

Ttextosetor::Ttextosetor(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("textosetor");
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), false);
}

} // namespace census
