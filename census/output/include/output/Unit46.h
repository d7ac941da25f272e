// Print canvas (`TForm46`, form variable `Form46`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm46 : public vcl::TForm {
public:
    explicit TForm46(vcl::TComponent* AOwner);
};

extern TForm46* Form46;

} // namespace census
