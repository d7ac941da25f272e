// Manual class ranges (`TForm18`, form variable `Form18`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once
#include "thematic/Unit18Globals.h"

#include <vcl/forms.h>

namespace census {

class TForm18 : public vcl::TForm {
public:
    explicit TForm18(vcl::TComponent* AOwner);
};

extern TForm18* Form18;

}  // namespace census
