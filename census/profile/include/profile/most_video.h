// A video of the municipality profile (`TForm42`, form variable `Form42`,
// "Videos"): the media player plays the chosen file through the media
// service's outside player; closing the window stops it.
#pragma once
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/mplayer.h>

namespace census {

class TForm42 : public vcl::TForm {
public:
    explicit TForm42(vcl::TComponent* AOwner);
    vcl::TPanel* Panel1; // the video display
    vcl::TMediaPlayer* MediaPlayer1;
    QString FileName; // the chosen file's name, the window's caption
    // The file list it was chosen in (`Form39`) and the strip (`Form38`):
    // the video shows right of the list, level with the strip.
    vcl::TForm* List = nullptr;
    vcl::TForm* Strip = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
};

extern TForm42* Form42;

} // namespace census
