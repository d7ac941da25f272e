/*
 * A player control that passes its commands to the service behind win::mediaService() and itself
 * remembers whether a file is open and whether it is paused. Open has to succeed first: until then
 * the playing commands throw EMCIDeviceError, while Close does nothing.
 */
#include "vcl/mplayer.h"

#include <win/media.h>

namespace vcl {

namespace {
const char* kNotOpen = "No MCI device open";
}

TMediaPlayer::TMediaPlayer(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 253, 30); }

TMediaPlayer::~TMediaPlayer()
{
    // The service is closed only by a player that has it open.
    if (open_) win::mediaService().close();
}

TMPModes TMediaPlayer::Mode() const
{
    if (!open_) return mpNotReady;
    // Tested before the service is asked, because Pause stops the service and it would then count
    // as stopped.
    if (paused_) return mpPaused;
    return win::mediaService().isPlaying() ? mpPlaying : mpStopped;
}

// Never returns: it stores the error for later reading, then throws it.
void TMediaPlayer::fail(const QString& text)
{
    error_ = 1;
    errorMessage_ = text;
    throw EMCIDeviceError(text);
}

void TMediaPlayer::requireOpen() const
{
    if (!open_) throw EMCIDeviceError(QString::fromLatin1(kNotOpen));
}

void TMediaPlayer::Open()
{
    // The old file is given up first, so the player ends up closed if the new one fails to open.
    if (open_) Close();
    error_ = 0;
    errorMessage_.clear();
    const win::MediaStatus st = win::mediaService().open(FileName);
    if (st == win::MediaStatus::FileMissing)
        fail(QStringLiteral("Cannot find the specified file. Make sure the path and filename are correct."));
    if (st != win::MediaStatus::Ok) fail(win::mediaStatusText(st, FileName));
    open_ = true;
    paused_ = false;
}

void TMediaPlayer::Play()
{
    requireOpen();
    paused_ = false;
    const win::MediaStatus st = win::mediaService().play();
    if (st != win::MediaStatus::Ok) fail(win::mediaStatusText(st, FileName));
}

void TMediaPlayer::Stop()
{
    requireOpen();
    paused_ = false;
    win::mediaService().stop();
}

void TMediaPlayer::Pause()
{
    requireOpen();
    // A second Pause resumes through Play, which also clears paused_.
    if (paused_) {
        Play();
        return;
    }
    win::mediaService().stop();
    paused_ = true;
}

void TMediaPlayer::Eject() { requireOpen(); }

void TMediaPlayer::Rewind() { requireOpen(); }

void TMediaPlayer::Close()
{
    if (!open_) return;
    win::mediaService().close();
    open_ = false;
    paused_ = false;
}

void TMediaPlayer::UserButton(TMPBtnType button)
{
    if (!Enabled()) return;
    bool doDefault = true;
    // The handler can set doDefault to false to keep the button's own action from running.
    if (OnClick) OnClick(this, button, doDefault);
    if (!doDefault) return;
    switch (button) {
    case btPlay: Play(); break;
    case btPause: Pause(); break;
    case btStop: Stop(); break;
    case btEject: Eject(); break;
    case btPrev:
    case btBack: Rewind(); break;
    default: break;
    }
}

} // namespace vcl
