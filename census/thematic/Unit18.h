// Manual class ranges (`TForm18`, form variable `Form18`): the bounds of
// up to five classes typed by the user.
#pragma once
#include "thematic/Unit18Globals.h"

#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm18 : public vcl::TForm {
public:
    explicit TForm18(vcl::TComponent* AOwner);
    // Bounds: class k from Edit(2k-1) to Edit(2k); Edit9 the lower bound of
    // the last class.
    vcl::TEdit* Edit1;
    vcl::TEdit* Edit2;
    vcl::TEdit* Edit3;
    vcl::TEdit* Edit4;
    vcl::TEdit* Edit5;
    vcl::TEdit* Edit6;
    vcl::TEdit* Edit7;
    vcl::TEdit* Edit8;
    vcl::TEdit* Edit9;
    vcl::TEdit* Bound(int n) const;  // Edit1 .. Edit9
};

extern TForm18* Form18;

}  // namespace census
