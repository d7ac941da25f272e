// Column of the first indicator of an imported sheet (`Tindimp`, form
// variable `indimp`): the chosen letter sets `IndicatorColumn` so that the
// indicator legend reads that letter's column, then the legend opens.
#pragma once
#include "indicators/ColumnChoiceDialog.h"

namespace census {

class Tindimp : public ColumnChoiceDialog {
public:
    explicit Tindimp(vcl::TComponent* AOwner);

    void Button1Click(vcl::TObject* Sender);
};

extern Tindimp* indimp;

// The first-indicator column choice shown; its first letter chosen.
void ShowIndicatorColumnChoice();
void ChooseFirstIndicatorColumn();
// The statistics dialog and the first-indicator column choice hidden where
// shown.
void HideColumnDialogs();

} // namespace census
