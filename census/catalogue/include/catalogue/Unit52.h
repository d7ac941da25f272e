// Aggregated variables list 1 (`TForm52`, form variable `Form52`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm52 : public vcl::TForm {
public:
    explicit TForm52(vcl::TComponent* AOwner);
};

extern TForm52* Form52;

} // namespace census
