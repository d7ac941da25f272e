// Distance result (`TForm19`, form variable `Form19`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm19 : public vcl::TForm {
public:
    explicit TForm19(vcl::TComponent* AOwner);
};

extern TForm19* Form19;

} // namespace census
