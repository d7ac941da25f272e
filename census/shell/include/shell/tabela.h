// Table of geographic items (`TForm4`, form variable `Form4`).
// Controls not built yet, except those other windows use (below).
#pragma once

#include <f1book/tf1book.h>
#include <vcl/forms.h>

namespace census {

class TForm4 : public vcl::TForm {
public:
    explicit TForm4(vcl::TComponent* AOwner);
    // The sheet of geographic items; the painters write its rows from 9.
    f1book::TF1Book* F1Book1;
};

extern TForm4* Form4;

} // namespace census
