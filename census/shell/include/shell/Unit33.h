// Legenda das Camadas (`TForm33`, form variable `Form33`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm33 : public vcl::TForm {
public:
    explicit TForm33(vcl::TComponent* AOwner);
};

extern TForm33* Form33;

} // namespace census
