// Camadas: the layer to identify (`TForm32`, form variable `Form32`).
// Controls not built yet, except those other windows use (below).
#pragma once
#include "common/Unit32Globals.h"

#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm32 : public vcl::TForm {
public:
    explicit TForm32(vcl::TComponent* AOwner);
    // The layers that can be identified; entry 0 is the table's own layer.
    vcl::TListBox* ListBox1;
};

extern TForm32* Form32;

} // namespace census
