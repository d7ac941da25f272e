// Aggregated variables list 5 (`TForm56`, form variable `Form56`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm56 : public vcl::TForm {
public:
    explicit TForm56(vcl::TComponent* AOwner);
};

extern TForm56* Form56;

} // namespace census
