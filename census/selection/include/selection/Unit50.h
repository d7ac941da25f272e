// Selection by a code key (`TForm50`, form variable `Form50`): every item
// whose code begins with the typed key (SelectionKeyLength characters).
#pragma once
#include <vcl/buttons.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm50 : public vcl::TForm {
public:
    explicit TForm50(vcl::TComponent* AOwner);
    vcl::TLabel* Label1;
    vcl::TEdit* Edit1;
    vcl::TSpeedButton* SpeedButton1;

    void SpeedButton1Click(vcl::TObject* Sender);
};

extern TForm50* Form50;

} // namespace census
