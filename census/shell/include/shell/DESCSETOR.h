// Sector description (`TDesetor`, form variable `Desetor`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TDesetor : public vcl::TForm {
public:
    explicit TDesetor(vcl::TComponent* AOwner);
};

extern TDesetor* Desetor;

} // namespace census
