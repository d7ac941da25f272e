// Information sheet of the clicked item (`TForm8`, form variable `Form8`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm8 : public vcl::TForm {
public:
    explicit TForm8(vcl::TComponent* AOwner);
};

extern TForm8* Form8;

} // namespace census
