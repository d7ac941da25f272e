// Compared legend (`TForm17`, form variable `Form17`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm17 : public vcl::TForm {
public:
    explicit TForm17(vcl::TComponent* AOwner);
};

extern TForm17* Form17;

} // namespace census
