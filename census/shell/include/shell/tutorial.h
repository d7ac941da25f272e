// Video tutorials (`Tdemo1`, form variable `demo1`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tdemo1 : public vcl::TForm {
public:
    explicit Tdemo1(vcl::TComponent* AOwner);
};

extern Tdemo1* demo1;

} // namespace census
