// Toponimias (`TForm34`, form variable `Form34`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm34 : public vcl::TForm {
public:
    explicit TForm34(vcl::TComponent* AOwner);
};

extern TForm34* Form34;

} // namespace census
