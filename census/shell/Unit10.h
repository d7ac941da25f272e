// Legenda do Cartograma (`TForm10`, form variable `Form10`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm10 : public vcl::TForm {
public:
    explicit TForm10(vcl::TComponent* AOwner);
};

extern TForm10* Form10;

}  // namespace census
