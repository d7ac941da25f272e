// Municipios (`TForm24`, form variable `Form24`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm24 : public vcl::TForm {
public:
    explicit TForm24(vcl::TComponent* AOwner);
};

extern TForm24* Form24;

} // namespace census
