/*
 * Defines the Form69 pointer, null at first, and names the form.
 */
#include "shell/Unit69.h"

namespace census {

TForm69* Form69 = nullptr;

TForm69::TForm69(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form69"); }

} // namespace census
