// Empty window (`TForm45`, form variable `Form45`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm45 : public vcl::TForm {
public:
    explicit TForm45(vcl::TComponent* AOwner);
};

extern TForm45* Form45;

} // namespace census
