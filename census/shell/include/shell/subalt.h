// Test window (`Tselecao`, form variable `selecao`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tselecao : public vcl::TForm {
public:
    explicit Tselecao(vcl::TComponent* AOwner);
};

extern Tselecao* selecao;

} // namespace census
