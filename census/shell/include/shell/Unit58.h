// Hint strip (`TForm58`, form variable `Form58`).
#pragma once
#include "shell/HintStrip.h"

namespace census {

class TForm58 : public THintStrip {
public:
    explicit TForm58(vcl::TComponent* AOwner);
    // A double click on the strip or its panel selects the variable whose
    // row it shows.
    void FormDblClick(vcl::TObject* Sender);
    void Panel2DblClick(vcl::TObject* Sender);
};

extern TForm58* Form58;

} // namespace census
