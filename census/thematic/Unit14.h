// Statistics of the painted map (`TForm14`, form variable `Form14`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm14 : public vcl::TForm {
public:
    explicit TForm14(vcl::TComponent* AOwner);
};

extern TForm14* Form14;

}  // namespace census
