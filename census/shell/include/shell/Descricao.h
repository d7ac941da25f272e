// Sector description (`Ttextosetor`, form variable `textosetor`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class Ttextosetor : public vcl::TForm {
public:
    explicit Ttextosetor(vcl::TComponent* AOwner);
};

extern Ttextosetor* textosetor;

} // namespace census
