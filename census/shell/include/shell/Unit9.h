// Find an item by name (`TForm9`, form variable `Form9`).
// Created at start with every window; it gains its controls with its own
// issue.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm9 : public vcl::TForm {
public:
    explicit TForm9(vcl::TComponent* AOwner);
    // Rebuilds the name list from the level's territorial table; lands with
    // the finder's own issue.
    void LoadNameList();
};

extern TForm9* Form9;

} // namespace census
