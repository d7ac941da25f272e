// Aggregated variables list 4 (`TForm55`, form variable `Form55`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm55 : public vcl::TForm {
public:
    explicit TForm55(vcl::TComponent* AOwner);
};

extern TForm55* Form55;

} // namespace census
