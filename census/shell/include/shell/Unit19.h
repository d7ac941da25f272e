// Distance result (`TForm19`, form variable `Form19`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm19 : public vcl::TForm {
public:
    explicit TForm19(vcl::TComponent* AOwner);
};

extern TForm19* Form19;

} // namespace census
