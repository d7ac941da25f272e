// Find an item by name (`TForm9`, form variable `Form9`).
// Controls not built yet.
#pragma once

#include <vcl/forms.h>

namespace census {

class TForm9 : public vcl::TForm {
public:
    explicit TForm9(vcl::TComponent* AOwner);
    // Rebuilds the name list from the level's territorial table (not built
    // yet: it changes nothing).
    void LoadNameList();
};

extern TForm9* Form9;

} // namespace census
