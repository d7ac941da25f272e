// Consulta por Temas (`TForm20`, form variable `Form20`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm20 : public vcl::TForm {
public:
    explicit TForm20(vcl::TComponent* AOwner);
};

extern TForm20* Form20;

} // namespace census
