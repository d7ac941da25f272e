// Aggregated variables list 4 (`TForm55`, form variable `Form55`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm55 : public vcl::TForm {
public:
    explicit TForm55(vcl::TComponent* AOwner);
};

extern TForm55* Form55;

} // namespace census
