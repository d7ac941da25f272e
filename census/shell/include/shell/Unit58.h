// Hint strip (`TForm58`, form variable `Form58`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm58 : public vcl::TForm {
public:
    explicit TForm58(vcl::TComponent* AOwner);
};

extern TForm58* Form58;

} // namespace census
