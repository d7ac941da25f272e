// External file (`TForm67`, form variable `Form67`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm67 : public vcl::TForm {
public:
    explicit TForm67(vcl::TComponent* AOwner);
};

extern TForm67* Form67;

} // namespace census
