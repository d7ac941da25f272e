/*
 * Provides a hint strip configured wholly by its THintStrip arguments.
 */
#include "shell/Unit59.h"

namespace census {

TForm59* Form59 = nullptr;

TForm59::TForm59(vcl::TComponent* AOwner) : THintStrip(AOwner, QStringLiteral("Form59"), 0xF2FFFF, true) {}

} // namespace census
