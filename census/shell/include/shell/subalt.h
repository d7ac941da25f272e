// Test window (`Tselecao`, form variable `selecao`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class Tselecao : public vcl::TForm {
public:
    explicit Tselecao(vcl::TComponent* AOwner);
};

extern Tselecao* selecao;

} // namespace census
