// Photo names (`TForm39`, form variable `Form39`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm39 : public vcl::TForm {
public:
    explicit TForm39(vcl::TComponent* AOwner);
};

extern TForm39* Form39;

} // namespace census
