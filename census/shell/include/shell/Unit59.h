// Hint strip (`TForm59`, form variable `Form59`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm59 : public vcl::TForm {
public:
    explicit TForm59(vcl::TComponent* AOwner);
};

extern TForm59* Form59;

} // namespace census
