// Aggregated variables list 3 (`TForm54`, form variable `Form54`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm54 : public vcl::TForm {
public:
    explicit TForm54(vcl::TComponent* AOwner);
};

extern TForm54* Form54;

} // namespace census
