// History (`TForm41`, form variable `Form41`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm41 : public vcl::TForm {
public:
    explicit TForm41(vcl::TComponent* AOwner);
};

extern TForm41* Form41;

} // namespace census
