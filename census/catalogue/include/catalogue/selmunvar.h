// Selection of municipalities and variables (`Tsele`, form variable `sele`).
// Controls not built yet.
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
