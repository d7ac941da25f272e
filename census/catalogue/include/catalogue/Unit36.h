// Group selection (`TForm36`, form variable `Form36`).
// Controls not built yet.
#pragma once
#include "common/Unit36Globals.h"

#include <vcl/forms.h>

namespace census {

class TForm36 : public vcl::TForm {
public:
    explicit TForm36(vcl::TComponent* AOwner);
    // The level-group list and its choice (not built yet: they change
    // nothing).
    void LoadGroupList();
    void ClearChoice();
};

extern TForm36* Form36;

} // namespace census
