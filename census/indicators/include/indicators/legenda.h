// Indicator legend (`Tfleg`, form variable `fleg`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tfleg : public vcl::TForm {
public:
    explicit Tfleg(vcl::TComponent* AOwner);
};

extern Tfleg* fleg;

} // namespace census
