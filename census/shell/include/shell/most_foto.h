// Photos (`TForm40`, form variable `Form40`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm40 : public vcl::TForm {
public:
    explicit TForm40(vcl::TComponent* AOwner);
};

extern TForm40* Form40;

} // namespace census
