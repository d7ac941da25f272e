/*
 * Defines a form with a name and two methods that do nothing.
 */
#include "catalogue/Unit36.h"

namespace census {

TForm36* Form36 = nullptr;

TForm36::TForm36(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form36"); }

void TForm36::LoadGroupList() {}
void TForm36::ClearChoice() {}

} // namespace census
