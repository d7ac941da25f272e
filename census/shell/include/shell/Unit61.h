// Small panel over the map (`TForm61`, form variable `Form61`): a borderless
// one-line strip; the name finder places it on a world map.
#pragma once
#include <vcl/extctrls.h>
#include <vcl/forms.h>

namespace census {

class TForm61 : public vcl::TForm {
public:
    explicit TForm61(vcl::TComponent* AOwner);
    vcl::TPanel* Panel1;
};

extern TForm61* Form61;

} // namespace census
