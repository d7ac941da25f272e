// Cartograma por camadas (`TForm6`, form variable `Form6`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm6 : public vcl::TForm {
public:
    explicit TForm6(vcl::TComponent* AOwner);
};

extern TForm6* Form6;

} // namespace census
