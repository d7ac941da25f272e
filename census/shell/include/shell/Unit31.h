// Table of the items of chosen categories (`TForm31`, form variable
// `Form31`, "Tabela"): the category window writes its rows from 9.
#pragma once
#include "shell/ItemSheetWindow.h"

namespace census {

class TForm31 : public TItemSheetForm {
public:
    explicit TForm31(vcl::TComponent* AOwner);
    vcl::TSpeedButton* SpeedButton1; // print
    vcl::TSpeedButton* SpeedButton2; // save
    vcl::TSpeedButton* SpeedButton5; // sort, hidden
    vcl::TSpeedButton* SpeedButton6; // zoom
};

extern TForm31* Form31;

} // namespace census
