// Videos (`TForm42`, form variable `Form42`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm42 : public vcl::TForm {
public:
    explicit TForm42(vcl::TComponent* AOwner);
};

extern TForm42* Form42;

} // namespace census
