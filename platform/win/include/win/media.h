// Media playback (intro and tutorial videos) through an outside player.
//
// Follows the media player control's life cycle: open a file, play, stop,
// close. Failures come back to the caller as a status; nothing waits for the
// player, so a broken player never hangs the program.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace win {

enum class MediaStatus {
    Ok,
    FileMissing,   // the media file does not exist
    PlayerMissing, // the player program cannot be found
    StartFailed,   // the player could not be started
    NotOpen,       // play/stop without an open file
};

// The text of a status, for messages ("" for Ok).
QString mediaStatusText(MediaStatus status, const QString& file = QString());

class MediaService {
public:
    virtual ~MediaService() = default;
    virtual MediaStatus open(const QString& file) = 0; // Windows-style path
    virtual MediaStatus play() = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isPlaying() const = 0;
    virtual QString fileName() const = 0;
};

// The service in use (the outside player unless replaced).
MediaService& mediaService();
// Replaces the service; nullptr restores the default. Not owned.
void setMediaService(MediaService* service);

// Plays through an outside program started with the file as its last
// argument. The program is a setting; the default is the desktop opener
// ("xdg-open"). stop() ends the player that play() started.
class OutsideMediaPlayer : public MediaService {
public:
    OutsideMediaPlayer();
    ~OutsideMediaPlayer() override;
    // Program and leading arguments, e.g. {"mpv", "--really-quiet"}.
    void setPlayer(const QStringList& programAndArgs);
    QStringList player() const { return player_; }

    MediaStatus open(const QString& file) override;
    MediaStatus play() override;
    void stop() override;
    void close() override;
    bool isOpen() const override { return !file_.isEmpty(); }
    bool isPlaying() const override;
    QString fileName() const override { return file_; }

private:
    QStringList player_;
    QString file_;                 // resolved path, empty when closed
    mutable std::int64_t pid_ = 0; // cleared once the player has ended
};

// Records the calls; plays nothing. `missing` names files reported missing.
class RecordingMediaService : public MediaService {
public:
    MediaStatus open(const QString& file) override;
    MediaStatus play() override;
    void stop() override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool isPlaying() const override { return playing_; }
    QString fileName() const override { return file_; }

    QStringList calls; // "open <file>", "play", "stop", "close"
    QStringList missing;
    MediaStatus playStatus = MediaStatus::Ok;

private:
    QString file_;
    bool open_ = false;
    bool playing_ = false;
};

} // namespace win
