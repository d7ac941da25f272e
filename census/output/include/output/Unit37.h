// Print canvas (`TForm37`, form variable `Form37`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm37 : public vcl::TForm {
public:
    explicit TForm37(vcl::TComponent* AOwner);
};

extern TForm37* Form37;

} // namespace census
