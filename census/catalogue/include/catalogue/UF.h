// Values per subdistrict (`TForm24`, form variable `Form24`, "Municípios"):
// column 1 the subdistrict name, column 2 its value, from row 9. The
// variable window reads it when aggregation by subdistrict is chosen; no
// command of the program opens it.
#pragma once
#include "shell/ItemSheetWindow.h"

namespace census {

class TForm24 : public TItemSheetForm {
public:
    explicit TForm24(vcl::TComponent* AOwner);
    vcl::TSpeedButton* SpeedButton1; // print
    vcl::TSpeedButton* SpeedButton2; // save
};

extern TForm24* Form24;

} // namespace census
