// Information sheet of the clicked item (`TForm8`, form variable `Form8`).
// Controls not built yet, except those other windows use (below).
#pragma once
#include <f1book/tf1book.h>
#include <vcl/forms.h>

namespace census {

class TForm8 : public vcl::TForm {
public:
    explicit TForm8(vcl::TComponent* AOwner);
    // The item's sheet: a row per variable from row 6 (description, value,
    // unit), the source notes after them.
    f1book::TF1Book* F1Book1;
};

extern TForm8* Form8;

} // namespace census
