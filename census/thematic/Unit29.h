// Category legend (`TForm29`, form variable `Form29`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm29 : public vcl::TForm {
public:
    explicit TForm29(vcl::TComponent* AOwner);
};

extern TForm29* Form29;

}  // namespace census
