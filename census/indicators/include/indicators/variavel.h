// Consulta por Variaveis (`Tvari1`, form variable `vari1`).
// Controls not built yet.
#pragma once
#include "common/variavelGlobals.h"

#include <vcl/forms.h>

namespace census {

class Tvari1 : public vcl::TForm {
public:
    explicit Tvari1(vcl::TComponent* AOwner);
};

extern Tvari1* vari1;

} // namespace census
