/*
 * Creates Form32 with the hidden list where the layer code keeps identifiable layer paths.
 */
#include "shell/Unit32.h"
#include "common/FormSupport.h"

namespace census {

TForm32* Form32 = nullptr;

TForm32::TForm32(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form32");
    ListBox1 = hiddenList(this, QStringLiteral("ListBox1"));
}

} // namespace census
