// Municipios (`TForm24`, form variable `Form24`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm24 : public vcl::TForm {
public:
    explicit TForm24(vcl::TComponent* AOwner);
};

extern TForm24* Form24;

} // namespace census
