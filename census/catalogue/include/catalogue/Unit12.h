// Selection sheet (`Tform12`, form variable `form12`).
// Controls not built yet, except those other windows use (below).
#pragma once
#include "common/Unit12Globals.h"

#include <vcl/forms.h>
#include <vcl/grids.h>

namespace census {

class Tform12 : public vcl::TForm {
public:
    explicit Tform12(vcl::TComponent* AOwner);
    // The items of a selection: column 0 the display text, column 1 the code.
    vcl::TStringGrid* StringGrid7;
};

extern Tform12* form12;

} // namespace census
