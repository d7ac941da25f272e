// Hint strip (`TForm60`, form variable `Form60`).
#pragma once
#include "shell/HintStrip.h"

namespace census {

class TForm60 : public THintStrip {
public:
    explicit TForm60(vcl::TComponent* AOwner);
};

extern TForm60* Form60;

} // namespace census
