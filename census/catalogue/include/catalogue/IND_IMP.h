// Indicator import choices (`Tindimp`, form variable `indimp`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tindimp : public vcl::TForm {
public:
    explicit Tindimp(vcl::TComponent* AOwner);
};

extern Tindimp* indimp;

} // namespace census
