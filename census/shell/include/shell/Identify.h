// Identify attribute list (`TForm2`, form variable `Form2`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm2 : public vcl::TForm {
public:
    explicit TForm2(vcl::TComponent* AOwner);
};

extern TForm2* Form2;

} // namespace census
