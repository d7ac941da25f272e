// Legend picture (`TForm16`, form variable `Form16`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm16 : public vcl::TForm {
public:
    explicit TForm16(vcl::TComponent* AOwner);
};

extern TForm16* Form16;

}  // namespace census
