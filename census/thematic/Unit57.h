// Column statistics (`TForm57`, form variable `Form57`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm57 : public vcl::TForm {
public:
    explicit TForm57(vcl::TComponent* AOwner);
};

extern TForm57* Form57;

}  // namespace census
