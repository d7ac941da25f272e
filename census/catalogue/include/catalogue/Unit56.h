// Aggregated variables list 5 (`TForm56`, form variable `Form56`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm56 : public vcl::TForm {
public:
    explicit TForm56(vcl::TComponent* AOwner);
};

extern TForm56* Form56;

} // namespace census
