// Print canvas (`TForm37`, form variable `Form37`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm37 : public vcl::TForm {
public:
    explicit TForm37(vcl::TComponent* AOwner);
};

extern TForm37* Form37;

} // namespace census
