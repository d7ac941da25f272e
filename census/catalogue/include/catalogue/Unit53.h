// Aggregated variables list 2 (`TForm53`, form variable `Form53`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm53 : public vcl::TForm {
public:
    explicit TForm53(vcl::TComponent* AOwner);
};

extern TForm53* Form53;

} // namespace census
