// Local update (`TForm23`, form variable `Form23`).
// Controls not built yet, except those other windows use (below).
#pragma once
#include "common/Unit23Globals.h"

#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm23 : public vcl::TForm {
public:
    explicit TForm23(vcl::TComponent* AOwner);
    // "sem atualização" / "com atualização".
    vcl::TRadioGroup* RadioGroup2;
};

extern TForm23* Form23;

} // namespace census
