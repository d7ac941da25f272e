// Chart window (`TFgrafico`, form variable `Fgrafico`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TFgrafico : public vcl::TForm {
public:
    explicit TFgrafico(vcl::TComponent* AOwner);
};

extern TFgrafico* Fgrafico;

} // namespace census
