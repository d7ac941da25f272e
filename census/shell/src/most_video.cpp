/*
 * Starts Form42 as null and constructs a form with only its name set.
 */
#include "shell/most_video.h"

namespace census {

TForm42* Form42 = nullptr;

TForm42::TForm42(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { Name = QStringLiteral("Form42"); }

} // namespace census
