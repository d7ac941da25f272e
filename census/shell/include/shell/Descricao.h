// Sector description (`Ttextosetor`, form variable `textosetor`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class Ttextosetor : public vcl::TForm {
public:
    explicit Ttextosetor(vcl::TComponent* AOwner);
};

extern Ttextosetor* textosetor;

} // namespace census
