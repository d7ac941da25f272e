// Consulta por Temas (`TForm20`, form variable `Form20`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm20 : public vcl::TForm {
public:
    explicit TForm20(vcl::TComponent* AOwner);
};

extern TForm20* Form20;

} // namespace census
