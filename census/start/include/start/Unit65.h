// Update instructions (`TForm65`, form variable `Form65`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm65 : public vcl::TForm {
public:
    explicit TForm65(vcl::TComponent* AOwner);
};

extern TForm65* Form65;

} // namespace census
