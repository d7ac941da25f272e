// Compared legend (`TForm17`, form variable `Form17`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm17 : public vcl::TForm {
public:
    explicit TForm17(vcl::TComponent* AOwner);
};

extern TForm17* Form17;

} // namespace census
