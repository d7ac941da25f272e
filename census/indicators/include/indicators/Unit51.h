// Column statistics (`Tformula1`, form variable `formula1`, "Estatísticas"):
// the minimum, maximum, mean, standard deviation and variance of a column
// of the indicator sheet, written as formulas into column O beside it and
// shown in the column statistics window.
#pragma once
#include "indicators/ColumnChoiceDialog.h"

namespace census {

class Tformula1 : public ColumnChoiceDialog {
public:
    explicit Tformula1(vcl::TComponent* AOwner);

    void Button1Click(vcl::TObject* Sender);
};

extern Tformula1* formula1;

// The statistics dialog shown.
void ShowStatisticsDialog();

} // namespace census
