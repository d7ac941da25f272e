// The media player control over platform/win's media service.
//
// Nothing waits for the player: a missing file or player gives an error at
// Open at once. Play, Stop, Pause and Eject without an open device raise
// EMCIDeviceError "No MCI device open"; Close never does.
#pragma once

#include "vcl/controls.h"

namespace vcl {

class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};

enum TMPBtnType { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };
enum TMPDeviceTypes {
    dtAutoSelect,
    dtAVIVideo,
    dtCDAudio,
    dtDAT,
    dtDigitalVideo,
    dtMMMovie,
    dtOther,
    dtOverlay,
    dtScanner,
    dtSequencer,
    dtVCR,
    dtVideodisc,
    dtWaveAudio
};
enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
enum TMPTimeFormats {
    tfMilliseconds,
    tfHMS,
    tfMSF,
    tfFrames,
    tfSMPTE24,
    tfSMPTE25,
    tfSMPTE30,
    tfSMPTE30Drop,
    tfBytes,
    tfSamples,
    tfTMSF
};

using TMPBtnEvent = std::function<void(TObject* Sender, TMPBtnType Button, bool& DoDefault)>;

class TMediaPlayer : public TWinControl {
public:
    explicit TMediaPlayer(TComponent* AOwner);
    ~TMediaPlayer() override;
    QString FileName;
    TMPDeviceTypes DeviceType = dtAutoSelect;
    TMPTimeFormats TimeFormat = tfMilliseconds;
    bool AutoOpen = false;
    bool AutoRewind = true;
    bool Wait = false;
    bool Notify = false;
    // Where a video shows (kept for the program; the outside player has its own window).
    TWinControl* Display = nullptr;
    TRect DisplayRect;
    TMPModes Mode() const;
    int Error() const { return error_; }
    QString ErrorMessage() const { return errorMessage_; }

    void Open();
    void Play();
    void Stop();
    void Pause();
    void Eject();
    void Rewind();
    void Close();

    TMPBtnEvent OnClick;
    TNotifyEvent OnNotify;
    // A button of the control pressed by the user: OnClick, then the button's
    // action unless OnClick said no.
    void UserButton(TMPBtnType button);

protected:
    bool WantsSyntheticClick() const override { return false; }

private:
    void requireOpen() const;
    void fail(const QString& text);
    bool open_ = false;
    bool paused_ = false;
    int error_ = 0;
    QString errorMessage_;
};

} // namespace vcl
