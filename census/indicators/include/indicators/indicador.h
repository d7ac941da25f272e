// Indicator window (`Tind`, form variable `ind`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tind : public vcl::TForm {
public:
    explicit Tind(vcl::TComponent* AOwner);
};

extern Tind* ind;

} // namespace census
