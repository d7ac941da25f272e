// Indicator sheet (`Tfind`, form variable `find`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tfind : public vcl::TForm {
public:
    explicit Tfind(vcl::TComponent* AOwner);
};

extern Tfind* find;

} // namespace census
