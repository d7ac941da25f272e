// Globe-viewer legend (`TForm63`, form variable `Form63`, "Legenda Trivok"):
// laid out as the map's legend window; created at start, nothing shows it
// and nothing writes into it.
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm63 : public vcl::TForm {
public:
    explicit TForm63(vcl::TComponent* AOwner);
    vcl::TLabel* Label13; // "Variável :"
    vcl::TMemo* Memo1;
    vcl::TLabel* Label8; // "Faixas"
    vcl::TPanel* ClassSwatches[5];
    vcl::TLabel* LowerLabels[5];
    vcl::TLabel* UpperLabels[5];
    vcl::TPanel* Panel7; // the white swatch of the other items
    vcl::TLabel* Label1; // "Outros"
};

extern TForm63* Form63;

} // namespace census
