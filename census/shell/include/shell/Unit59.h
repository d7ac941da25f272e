// Hint strip (`TForm59`, form variable `Form59`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm59 : public vcl::TForm {
public:
    explicit TForm59(vcl::TComponent* AOwner);
};

extern TForm59* Form59;

} // namespace census
