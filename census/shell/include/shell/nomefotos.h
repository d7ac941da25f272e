// Photo names (`TForm39`, form variable `Form39`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm39 : public vcl::TForm {
public:
    explicit TForm39(vcl::TComponent* AOwner);
};

extern TForm39* Form39;

} // namespace census
