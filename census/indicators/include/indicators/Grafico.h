// Chart window (`TFgrafico`, form variable `Fgrafico`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TFgrafico : public vcl::TForm {
public:
    explicit TFgrafico(vcl::TComponent* AOwner);
};

extern TFgrafico* Fgrafico;

} // namespace census
