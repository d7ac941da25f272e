// Indicator window (`Tind`, form variable `ind`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tind : public vcl::TForm {
public:
    explicit Tind(vcl::TComponent* AOwner);
};

extern Tind* ind;

} // namespace census
