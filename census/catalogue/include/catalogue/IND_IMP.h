// Indicator import choices (`Tindimp`, form variable `indimp`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tindimp : public vcl::TForm {
public:
    explicit Tindimp(vcl::TComponent* AOwner);
};

extern Tindimp* indimp;

} // namespace census
