// The image canvas (`TForm15`, form variable `Form15`): the hidden window on
// which the JPEG page is composed (`Image1` the page, `Image2` the place of
// the map picture) and the BMP export draws its legend on the map picture.
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>

namespace census {

class TForm15 : public vcl::TForm {
public:
    explicit TForm15(vcl::TComponent* AOwner);
    vcl::TImage* Image1;
    vcl::TImage* Image2;
    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
};

extern TForm15* Form15;

} // namespace census
