// Variable names (`TForm68`, form variable `Form68`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm68 : public vcl::TForm {
public:
    explicit TForm68(vcl::TComponent* AOwner);
};

extern TForm68* Form68;

} // namespace census
