// Legenda das Camadas (`TForm33`, form variable `Form33`): a swatch and the
// name of each inserted layer.
#pragma once
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <vector>

namespace census {

class TForm33 : public vcl::TForm {
public:
    explicit TForm33(vcl::TComponent* AOwner);
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TImage* Image1;
    vcl::TPanel* Panel1;
    // The rows of the current legend: swatch and name of each layer.
    std::vector<vcl::TPanel*> Swatches;
    std::vector<vcl::TLabel*> Names;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    // Rows for `names` with `colours` (pairs by index); the window height
    // follows.
    void ShowRows(const QStringList& names, const std::vector<std::uint32_t>& colours);
};

extern TForm33* Form33;

} // namespace census
