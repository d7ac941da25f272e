// Globe-viewer host (`TForm70`, form variable `Form70`): holds the window of
// the globe viewer this program started in its panel. Empty (no viewer
// window known), any activation, deactivation or click closes it; closing it
// ends our viewer.
#pragma once

#include <vcl/extctrls.h>
#include <vcl/forms.h>

namespace census {

class TForm70 : public vcl::TForm {
public:
    explicit TForm70(vcl::TComponent* AOwner);
    vcl::TPanel* Panel1;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormDeactivate(vcl::TObject* Sender);
    void FormResize(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void Panel1Click(vcl::TObject* Sender);
    void Panel1Enter(vcl::TObject* Sender);

private:
    // ViewerWindow := our viewer's window (0 when none); closes when none.
    void lookUpViewer();
    void closeWhenEmpty();
};

extern TForm70* Form70;

} // namespace census
