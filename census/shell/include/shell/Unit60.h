// Hint strip (`TForm60`, form variable `Form60`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm60 : public vcl::TForm {
public:
    explicit TForm60(vcl::TComponent* AOwner);
};

extern TForm60* Form60;

} // namespace census
