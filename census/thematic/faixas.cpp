/*
 * Builds a window with one hidden edit, Edit16, which holds text without showing it.
 */
#include "thematic/faixas.h"

namespace census {

TForm3* Form3 = nullptr;

TForm3::TForm3(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form3");
    Edit16 = new vcl::TEdit(this);
    Edit16->Name = QStringLiteral("Edit16");
    Edit16->SetParent(this);
    Edit16->SetVisible(false);
}

}  // namespace census
