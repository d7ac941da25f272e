// Globe-viewer host (`TForm70`, form variable `Form70`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm70 : public vcl::TForm {
public:
    explicit TForm70(vcl::TComponent* AOwner);
};

extern TForm70* Form70;

} // namespace census
