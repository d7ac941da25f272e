// Comparison table (`Tjunta`, form variable `junta`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tjunta : public vcl::TForm {
public:
    explicit Tjunta(vcl::TComponent* AOwner);
};

extern Tjunta* junta;

} // namespace census
