// Variable choice and class limits (`TForm3`, form variable `Form3`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once
#include "thematic/faixasGlobals.h"

#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm3 : public vcl::TForm {
public:
    explicit TForm3(vcl::TComponent* AOwner);
    // The caption of the painted variable.
    vcl::TEdit* Edit16;
};

extern TForm3* Form3;

}  // namespace census
