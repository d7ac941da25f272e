// Legenda do Cartograma (`TForm10`, form variable `Form10`).
// Controls not built yet, except those other windows use (below).
#pragma once

#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm10 : public vcl::TForm {
public:
    explicit TForm10(vcl::TComponent* AOwner);
    // The count column: Label21 "Obs." heads it, Label22 .. Label26 count
    // classes 1 to 5, Label27 the others row (Label1 and its white Panel7).
    vcl::TLabel* Label1;
    vcl::TLabel* Label21;
    vcl::TLabel* Label22;
    vcl::TLabel* Label23;
    vcl::TLabel* Label24;
    vcl::TLabel* Label25;
    vcl::TLabel* Label26;
    vcl::TLabel* Label27;
    vcl::TPanel* Panel7;
    // The caption line: " em " and the unit of the painted variable.
    vcl::TPanel* Panel3;
    // Label21 .. Label27 by number.
    vcl::TLabel* CountLabel(int n) const;
};

extern TForm10* Form10;

} // namespace census
