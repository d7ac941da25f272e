// Hint strip (`TForm58`, form variable `Form58`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm58 : public vcl::TForm {
public:
    explicit TForm58(vcl::TComponent* AOwner);
};

extern TForm58* Form58;

} // namespace census
