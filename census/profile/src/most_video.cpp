/*
 * Plays one video file in a black panel as soon as its window is activated, and shuts the player
 * down when the window closes. The creator must set the player's file name, the caption text and
 * the neighbouring windows before Show, because activation uses them at once.
 */
#include "profile/most_video.h"

#include "common/DataFolderGuard.h"
#include "common/FormSupport.h"

#include <vcl/dialogs.h>

namespace census {

TForm42* Form42 = nullptr;

TForm42::TForm42(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form42");
    SetBorderStyle(vcl::bsToolWindow);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetCaption(QStringLiteral("Videos"));
    SetClientSize(300, 260);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, 300, 230);
    Panel1->SetColor(vcl::clBlack);
    MediaPlayer1 = new vcl::TMediaPlayer(this);
    MediaPlayer1->Name = QStringLiteral("MediaPlayer1");
    MediaPlayer1->SetParent(this);
    MediaPlayer1->SetBounds(0, 232, 253, 26);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
}

void TForm42::FormCreate(vcl::TObject*) {}

void TForm42::FormActivate(vcl::TObject*)
{
    if (List) SetLeft(List->Left() + List->Width());
    if (Strip) SetTop(Strip->Top());
    SetCaption(FileName);
    // With no file the window is still placed and titled, but the player is not opened.
    if (MediaPlayer1->FileName.isEmpty()) return;
    MediaPlayer1->Display = Panel1;
    try {
        MediaPlayer1->Open();
        // Set once the device is open and before playing starts, so the picture fills the panel
        // from its first frame.
        MediaPlayer1->DisplayRect = vcl::TRect{0, 0, Panel1->Width(), Panel1->Height()};
        MediaPlayer1->Play();
    } catch (const vcl::EMCIDeviceError& e) {
        ShowCommandFailure(e);
    }
}

void TForm42::FormClose(vcl::TObject*, vcl::TCloseAction&)
{
    // Stop is sent only while playing; the device is closed in either case.
    if (MediaPlayer1->Mode() == vcl::mpPlaying) MediaPlayer1->Stop();
    MediaPlayer1->Close();
}

} // namespace census
