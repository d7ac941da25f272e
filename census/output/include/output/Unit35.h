// Print canvas (`TForm35`, form variable `Form35`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm35 : public vcl::TForm {
public:
    explicit TForm35(vcl::TComponent* AOwner);
};

extern TForm35* Form35;

} // namespace census
