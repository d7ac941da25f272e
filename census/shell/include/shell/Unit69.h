// Unused window (`TForm69`, form variable `Form69`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm69 : public vcl::TForm {
public:
    explicit TForm69(vcl::TComponent* AOwner);
};

extern TForm69* Form69;

} // namespace census
