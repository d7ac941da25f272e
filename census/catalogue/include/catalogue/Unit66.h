// Variable names (`TForm66`, form variable `Form66`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm66 : public vcl::TForm {
public:
    explicit TForm66(vcl::TComponent* AOwner);
};

extern TForm66* Form66;

} // namespace census
