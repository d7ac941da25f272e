// Legend picture (`TForm16`, form variable `Form16`).
// Controls not built yet, except those other windows use (below).
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>

namespace census {

class TForm16 : public vcl::TForm {
public:
    explicit TForm16(vcl::TComponent* AOwner);
    // The legend picture of the categorical map, drawn by its painter.
    vcl::TImage* Image1;
};

extern TForm16* Form16;

} // namespace census
