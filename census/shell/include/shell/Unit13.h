// Table of one geographic item (`TForm13`, form variable `Form13`).
// Controls not built yet, except those other windows use (below).
#pragma once

#include <f1book/tf1book.h>
#include <vcl/forms.h>

namespace census {

class TForm13 : public vcl::TForm {
public:
    explicit TForm13(vcl::TComponent* AOwner);
    // The sheet of the selected items; its rows begin at 9.
    f1book::TF1Book* F1Book1;
};

extern TForm13* Form13;

} // namespace census
