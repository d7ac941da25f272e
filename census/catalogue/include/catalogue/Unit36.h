// Group selection (`TForm36`, form variable `Form36`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once
#include "common/Unit36Globals.h"

#include <vcl/forms.h>

namespace census {

class TForm36 : public vcl::TForm {
public:
    explicit TForm36(vcl::TComponent* AOwner);
};

extern TForm36* Form36;

} // namespace census
