// Photos (`TForm40`, form variable `Form40`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm40 : public vcl::TForm {
public:
    explicit TForm40(vcl::TComponent* AOwner);
};

extern TForm40* Form40;

} // namespace census
