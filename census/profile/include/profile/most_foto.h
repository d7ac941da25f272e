// A photo of the municipality profile (`TForm40`, form variable `Form40`,
// "Fotos"): the chosen picture filling the window, placed right of the
// file list and titled with the file's name.
#pragma once
#include <vcl/extctrls.h>
#include <vcl/forms.h>

namespace census {

class TForm40 : public vcl::TForm {
public:
    explicit TForm40(vcl::TComponent* AOwner);
    vcl::TImage* Image1;
    QString FileName; // the chosen file's name, the window's caption
    // The file list it was chosen in (`Form39`): the photo shows right of it.
    vcl::TForm* List = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
};

extern TForm40* Form40;

} // namespace census
