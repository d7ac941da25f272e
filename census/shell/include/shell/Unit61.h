// Small panel over the map (`TForm61`, form variable `Form61`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm61 : public vcl::TForm {
public:
    explicit TForm61(vcl::TComponent* AOwner);
};

extern TForm61* Form61;

} // namespace census
