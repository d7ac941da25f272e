// Tabela (`TForm31`, form variable `Form31`).
// Controls not built yet, except those other windows use (below).
#pragma once

#include <f1book/tf1book.h>
#include <vcl/forms.h>

namespace census {

class TForm31 : public vcl::TForm {
public:
    explicit TForm31(vcl::TComponent* AOwner);
    // The items of the chosen categories, from row 9.
    f1book::TF1Book* F1Book1;
};

extern TForm31* Form31;

} // namespace census
