// About box (`TForm44`, form variable `Form44`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm44 : public vcl::TForm {
public:
    explicit TForm44(vcl::TComponent* AOwner);
};

extern TForm44* Form44;

} // namespace census
