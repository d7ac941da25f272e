// Remote update (`TForm43`, form variable `Form43`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm43 : public vcl::TForm {
public:
    explicit TForm43(vcl::TComponent* AOwner);
};

extern TForm43* Form43;

} // namespace census
