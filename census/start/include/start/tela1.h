// The splash window (`TForm22`, form variable `Form22`) with the intro video;
// a click on it runs the start sequence.
#pragma once
#include "common/FolderState.h"
#include "common/SessionState.h"

#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/mplayer.h>

namespace census {

class TForm22 : public vcl::TForm {
public:
    explicit TForm22(vcl::TComponent* AOwner);
    vcl::TPanel* Panel1;
    vcl::TMediaPlayer* MediaPlayer1;
    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    // The start sequence.
    void Panel1Click(vcl::TObject* Sender);
};

extern TForm22* Form22;

} // namespace census
