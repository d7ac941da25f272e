// Municipal data (`TForm38`, form variable `Form38`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm38 : public vcl::TForm {
public:
    explicit TForm38(vcl::TComponent* AOwner);
};

extern TForm38* Form38;

} // namespace census
