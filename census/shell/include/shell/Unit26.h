// Wait window (`TForm26`, form variable `Form26`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm26 : public vcl::TForm {
public:
    explicit TForm26(vcl::TComponent* AOwner);
};

extern TForm26* Form26;

} // namespace census
