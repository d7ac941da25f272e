// Table of the selected items (`TForm13`, form variable `Form13`, "Tabela de
// ítem geográfico"): the painted variable for the selected items, a Total
// row and the source lines; the selection commands write its rows from 9.
#pragma once
#include "shell/ItemSheetWindow.h"

namespace census {

class TForm13 : public TItemSheetForm {
public:
    explicit TForm13(vcl::TComponent* AOwner);
    vcl::TSpeedButton* SpeedButton1; // print
    vcl::TSpeedButton* SpeedButton2; // save
    vcl::TSpeedButton* SpeedButton3; // hidden, the chart's twin
    vcl::TSpeedButton* SpeedButton4; // chart
    vcl::TSpeedButton* SpeedButton5; // sort
    vcl::TSpeedButton* SpeedButton6; // back
    vcl::TSpeedButton* SpeedButton7; // zoom
    void SpeedButton3Click(vcl::TObject* Sender) { ChartSelection(Sender); }
};

extern TForm13* Form13;

} // namespace census
