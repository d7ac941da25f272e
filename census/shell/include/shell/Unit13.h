// Table of one geographic item (`TForm13`, form variable `Form13`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm13 : public vcl::TForm {
public:
    explicit TForm13(vcl::TComponent* AOwner);
};

extern TForm13* Form13;

} // namespace census
