// Sector description (`TDesetor`, form variable `Desetor`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TDesetor : public vcl::TForm {
public:
    explicit TDesetor(vcl::TComponent* AOwner);
};

extern TDesetor* Desetor;

} // namespace census
