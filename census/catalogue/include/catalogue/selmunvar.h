// Selection of municipalities and variables (`Tsele`, form variable `sele`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once
#include "common/selmunvarGlobals.h"

#include <vcl/forms.h>

namespace census {

class Tsele : public vcl::TForm {
public:
    explicit Tsele(vcl::TComponent* AOwner);
};

extern Tsele* sele;

} // namespace census
