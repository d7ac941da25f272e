// Selection by code prefix (`TForm50`, form variable `Form50`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm50 : public vcl::TForm {
public:
    explicit TForm50(vcl::TComponent* AOwner);
};

extern TForm50* Form50;

} // namespace census
