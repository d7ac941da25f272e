// The legend picture of the map comparison (`TForm17`, form variable
// `Form17`): `Image1` shows a saved legend image, `Label1` "Variável :".
// The comparison makes one per companion image, owned by its comparison
// window; the newest is the current `Form17`.
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class TForm17 : public vcl::TForm {
public:
    explicit TForm17(vcl::TComponent* AOwner);
    vcl::TImage* Image1;
    vcl::TLabel* Label1;
    // The comparison window that owns it (null for the start-up instance,
    // which the application owns).
    vcl::TForm* Comparison = nullptr;
    void FormCreate(vcl::TObject* Sender);
    // Docks at the comparison window's bottom right corner.
    void FormActivate(vcl::TObject* Sender);
    // Hides the comparison window; the comparison is released.
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
};

extern TForm17* Form17;

// The picture window of a variable shown where it exists ("Demo do Sistema"
// of the comparison window).
void ShowVariablePicture();

// Puts `legend`'s bottom right corner on `window`'s.
void DockAtBottomRight(vcl::TForm* legend, const vcl::TForm* window);

} // namespace census
