// Variable names (`TForm66`, form variable `Form66`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm66 : public vcl::TForm {
public:
    explicit TForm66(vcl::TComponent* AOwner);
};

extern TForm66* Form66;

} // namespace census
