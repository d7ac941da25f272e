#include "shell/Unit28.h"
#include "common/FormSupport.h"

namespace census {

TForm28* Form28 = nullptr;

TForm28::TForm28(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form28");
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));
    ListBox2 = hiddenList(this, QStringLiteral("ListBox2"));
    ListBox3 = hiddenList(this, QStringLiteral("ListBox3"));
}

} // namespace census
