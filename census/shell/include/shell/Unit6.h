// Cartograma por camadas (`TForm6`, form variable `Form6`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm6 : public vcl::TForm {
public:
    explicit TForm6(vcl::TComponent* AOwner);
};

extern TForm6* Form6;

} // namespace census
