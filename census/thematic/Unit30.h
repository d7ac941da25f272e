// Category chooser (`TForm30`, form variable `Form30`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once
#include "thematic/Unit30Globals.h"

#include <vcl/forms.h>

namespace census {

class TForm30 : public vcl::TForm {
public:
    explicit TForm30(vcl::TComponent* AOwner);
};

extern TForm30* Form30;

}  // namespace census
