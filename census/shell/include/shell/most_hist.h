// History and reference-layer record (`TForm41`, form variable `Form41`,
// "Camada"): the field lines of a clicked reference item. Its print and save
// are not built yet.
#pragma once
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm41 : public vcl::TForm {
public:
    explicit TForm41(vcl::TComponent* AOwner);
    vcl::TLabel* Label1; // "Informações sobre camada"
    vcl::TLabel* Label2; // hidden: the key
    vcl::TMemo* Memo1;
};

extern TForm41* Form41;

} // namespace census
