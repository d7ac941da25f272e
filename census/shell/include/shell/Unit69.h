// Unused window (`TForm69`, form variable `Form69`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm69 : public vcl::TForm {
public:
    explicit TForm69(vcl::TComponent* AOwner);
};

extern TForm69* Form69;

} // namespace census
