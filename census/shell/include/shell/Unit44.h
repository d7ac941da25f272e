// About box (`TForm44`, form variable `Form44`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm44 : public vcl::TForm {
public:
    explicit TForm44(vcl::TComponent* AOwner);
};

extern TForm44* Form44;

} // namespace census
