// Municipal data (`TForm38`, form variable `Form38`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm38 : public vcl::TForm {
public:
    explicit TForm38(vcl::TComponent* AOwner);
};

extern TForm38* Form38;

} // namespace census
