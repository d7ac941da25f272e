// Tabela (`TForm31`, form variable `Form31`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm31 : public vcl::TForm {
public:
    explicit TForm31(vcl::TComponent* AOwner);
};

extern TForm31* Form31;

}  // namespace census
