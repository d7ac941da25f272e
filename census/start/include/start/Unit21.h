// The display check (`TForm21`, form variable `Form21`): the main form, a
// borderless navy window that refuses screens the program cannot lay out.
#pragma once
#include <vcl/forms.h>

namespace census {

class TForm21 : public vcl::TForm {
public:
    explicit TForm21(vcl::TComponent* AOwner);
    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    // Set when the creation refused the screen: no further window is made.
    bool Refused = false;
    // The splash (`Form22`), set when it is made: shown once the screen
    // passes the check.
    vcl::TForm* Splash = nullptr;
};

extern TForm21* Form21;

} // namespace census
