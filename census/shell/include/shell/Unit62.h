// Unused window (`TForm62`, form variable `Form62`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm62 : public vcl::TForm {
public:
    explicit TForm62(vcl::TComponent* AOwner);
};

extern TForm62* Form62;

} // namespace census
