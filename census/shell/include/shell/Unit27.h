// Name of an inserted layer (`TForm27`, form variable `Form27`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm27 : public vcl::TForm {
public:
    explicit TForm27(vcl::TComponent* AOwner);
};

extern TForm27* Form27;

} // namespace census
