// Indicator legend (`Tfleg`, form variable `fleg`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tfleg : public vcl::TForm {
public:
    explicit Tfleg(vcl::TComponent* AOwner);
};

extern Tfleg* fleg;

} // namespace census
