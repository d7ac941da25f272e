// The map comparison window (`TForm25`, form variable `Form25`): `Image1`
// shows a map image saved earlier. Each comparison makes one after a file is
// chosen; it is released when closed, with its legend pictures.
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>

#include <vector>

namespace census {

class TForm17;

class TForm25 : public vcl::TForm {
public:
    explicit TForm25(vcl::TComponent* AOwner);
    ~TForm25() override;
    vcl::TImage* Image1;
    // Its legend pictures, in the order they were made.
    std::vector<TForm17*> Legends;
    // Sized from the map window, placed at the variable window's left edge.
    void FormActivate(vcl::TObject* Sender);
    // Hides the current legend picture; the window is released.
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    // With inserted layers, the current legend picture docks and shows.
    void Image1Click(vcl::TObject* Sender);
};

extern TForm25* Form25;

} // namespace census
