// Comparison table (`Tjunta`, form variable `junta`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tjunta : public vcl::TForm {
public:
    explicit Tjunta(vcl::TComponent* AOwner);
};

extern Tjunta* junta;

} // namespace census
