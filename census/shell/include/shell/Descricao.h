// Sector description (`Ttextosetor`, form variable `textosetor`).
// Controls not built yet, except those other windows use (below).
#pragma once
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class Ttextosetor : public vcl::TForm {
public:
    explicit Ttextosetor(vcl::TComponent* AOwner);
    vcl::TEdit* Edit1; // the code of the sector to describe
};

extern Ttextosetor* textosetor;

} // namespace census
