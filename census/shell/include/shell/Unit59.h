// Hint strip (`TForm59`, form variable `Form59`).
#pragma once
#include "shell/HintStrip.h"

namespace census {

class TForm59 : public THintStrip {
public:
    explicit TForm59(vcl::TComponent* AOwner);
};

extern TForm59* Form59;

} // namespace census
