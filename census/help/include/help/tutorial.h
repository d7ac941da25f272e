// Video tutorials (`Tdemo1`, form variable `demo1`): the introduction from
// the application folder and the tutorials from the CD-ROM's ":\tutorial",
// played through the media service.
#pragma once

#include <vcl/buttons.h>
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/mplayer.h>
#include <vcl/stdctrls.h>

namespace census {

class Tdemo1 : public vcl::TForm {
public:
    explicit Tdemo1(vcl::TComponent* AOwner);
    vcl::TLabel* Label1;
    vcl::TComboBox* ComboBox1; // the tutorials' titles
    vcl::TMediaPlayer* MediaPlayer1;
    vcl::TSpeedButton* SpeedButton2; // "recomeça o tutorial do ponto desejado"
    vcl::TPanel* Panel1;             // the video area
    vcl::TImage* Image1;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void ComboBox1Change(vcl::TObject* Sender);
    void MediaPlayer1Click(vcl::TObject* Sender, vcl::TMPBtnType Button, bool& DoDefault);
    void SpeedButton2Click(vcl::TObject* Sender);

private:
    // Panel1 at this size, centred in the window and 5 pixels up.
    void placeVideoPanel(int width, int height);
    // Opens `file` in the player and plays it in Panel1; a failure is shown.
    void playFile(const QString& file);
};

extern Tdemo1* demo1;

} // namespace census
