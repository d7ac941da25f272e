// Selection by code prefix (`TForm50`, form variable `Form50`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm50 : public vcl::TForm {
public:
    explicit TForm50(vcl::TComponent* AOwner);
};

extern TForm50* Form50;

} // namespace census
