// The empty full-screen background of the start (`TForm49`, form variable
// `Form49`).
#pragma once
#include <vcl/forms.h>

namespace census {

class TForm49 : public vcl::TForm {
public:
    explicit TForm49(vcl::TComponent* AOwner);
};

extern TForm49* Form49;

} // namespace census
