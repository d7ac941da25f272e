// Table of geographic items (`TForm4`, form variable `Form4`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm4 : public vcl::TForm {
public:
    explicit TForm4(vcl::TComponent* AOwner);
};

extern TForm4* Form4;

}  // namespace census
