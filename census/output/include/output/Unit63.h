// Globe-viewer legend (`TForm63`, form variable `Form63`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm63 : public vcl::TForm {
public:
    explicit TForm63(vcl::TComponent* AOwner);
};

extern TForm63* Form63;

} // namespace census
