/*
 * Provides a hint strip configured wholly by its THintStrip arguments.
 */
#include "shell/Unit60.h"

namespace census {

TForm60* Form60 = nullptr;

TForm60::TForm60(vcl::TComponent* AOwner) : THintStrip(AOwner, QStringLiteral("Form60"), 0xECFFFF, false) {}

} // namespace census
