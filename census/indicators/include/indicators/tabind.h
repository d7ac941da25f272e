// Indicator sheet (`Tfind`, form variable `find`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tfind : public vcl::TForm {
public:
    explicit Tfind(vcl::TComponent* AOwner);
};

extern Tfind* find;

} // namespace census
