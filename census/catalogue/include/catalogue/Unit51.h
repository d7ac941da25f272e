// Statistics formulas (`Tformula1`, form variable `formula1`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tformula1 : public vcl::TForm {
public:
    explicit Tformula1(vcl::TComponent* AOwner);
};

extern Tformula1* formula1;

} // namespace census
