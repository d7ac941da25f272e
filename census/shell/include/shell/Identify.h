// Identify attribute list (`TForm2`, form variable `Form2`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm2 : public vcl::TForm {
public:
    explicit TForm2(vcl::TComponent* AOwner);
};

extern TForm2* Form2;

} // namespace census
