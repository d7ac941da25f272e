// The page canvas (`TForm46`, form variable `Form46`): the hidden window on
// which the printed map page is composed. `Image1` fills it and holds the
// page; `Image2` holds the map picture near the top left corner.
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>

namespace census {

class TForm46 : public vcl::TForm {
public:
    explicit TForm46(vcl::TComponent* AOwner);
    vcl::TImage* Image1;
    vcl::TImage* Image2;
    void FormCreate(vcl::TObject* Sender);
    // The window's image with its pictures: the page with the map laid over
    // it (the map's background transparent).
    QImage PageImage() const;
};

extern TForm46* Form46;

} // namespace census
