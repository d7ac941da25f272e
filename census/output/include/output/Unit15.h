// Legend canvas (`TForm15`, form variable `Form15`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm15 : public vcl::TForm {
public:
    explicit TForm15(vcl::TComponent* AOwner);
};

extern TForm15* Form15;

} // namespace census
