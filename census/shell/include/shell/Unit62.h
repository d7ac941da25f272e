// Unused window (`TForm62`, form variable `Form62`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm62 : public vcl::TForm {
public:
    explicit TForm62(vcl::TComponent* AOwner);
};

extern TForm62* Form62;

} // namespace census
