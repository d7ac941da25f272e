// Globe-viewer host (`TForm70`, form variable `Form70`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm70 : public vcl::TForm {
public:
    explicit TForm70(vcl::TComponent* AOwner);
};

extern TForm70* Form70;

} // namespace census
