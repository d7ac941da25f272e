// Selection name (`TForm48`, form variable `Form48`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm48 : public vcl::TForm {
public:
    explicit TForm48(vcl::TComponent* AOwner);
};

extern TForm48* Form48;

} // namespace census
