// Videos (`TForm42`, form variable `Form42`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm42 : public vcl::TForm {
public:
    explicit TForm42(vcl::TComponent* AOwner);
};

extern TForm42* Form42;

} // namespace census
