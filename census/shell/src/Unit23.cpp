/*
 * Offers a two-way radio choice, without or with updating.
 */
#include "shell/Unit23.h"

namespace census {

TForm23* Form23 = nullptr;

TForm23::TForm23(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form23");
    RadioGroup2 = new vcl::TRadioGroup(this);
    RadioGroup2->Name = QStringLiteral("RadioGroup2");
    RadioGroup2->SetParent(this);
    RadioGroup2->Items()->Add(QStringLiteral("sem atualização"));
    RadioGroup2->Items()->Add(QStringLiteral("com atualização"));
    // Set after the items exist; index 0 makes "sem atualização" the initial choice.
    RadioGroup2->SetItemIndex(0);
}

} // namespace census
