// External file (`TForm67`, form variable `Form67`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm67 : public vcl::TForm {
public:
    explicit TForm67(vcl::TComponent* AOwner);
};

extern TForm67* Form67;

} // namespace census
