// Table of geographic items (`TForm4`, form variable `Form4`, "Tabela de
// Ítens Geográficos"): the painted variable for every item of the layer;
// the painters write its rows from 9.
#pragma once
#include "shell/ItemSheetWindow.h"

namespace census {

class TForm4 : public TItemSheetForm {
public:
    explicit TForm4(vcl::TComponent* AOwner);
    vcl::TSpeedButton* SpeedButton1; // print
    vcl::TSpeedButton* SpeedButton2; // save
    vcl::TSpeedButton* SpeedButton3; // chart
    vcl::TSpeedButton* SpeedButton4; // back
    vcl::TSpeedButton* SpeedButton5; // sort
    vcl::TSpeedButton* SpeedButton6; // zoom
    void SpeedButton3Click(vcl::TObject* Sender) { ChartSelection(Sender); }
};

extern TForm4* Form4;

} // namespace census
