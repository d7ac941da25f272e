// History (`TForm41`, form variable `Form41`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm41 : public vcl::TForm {
public:
    explicit TForm41(vcl::TComponent* AOwner);
};

extern TForm41* Form41;

} // namespace census
