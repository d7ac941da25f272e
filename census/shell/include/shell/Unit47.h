// Selected geographic items (`TForm47`, form variable `Form47`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm47 : public vcl::TForm {
public:
    explicit TForm47(vcl::TComponent* AOwner);
};

extern TForm47* Form47;

} // namespace census
