/*
 * Shows videos through an outside program, with at most one child process per player. open() only
 * checks and remembers the file, play() starts the program on it, and stop() and close() end that
 * program. The state that ties them together is pid_: zero means that nothing runs, and
 * isPlaying() resets it when it finds the child gone. RecordingMediaService starts nothing; it
 * notes the calls and answers from preset values.
 */
#include "win/media.h"

#include "process.h"
#include "win/launcher.h"
#include "win/path.h"

namespace win {

namespace {
MediaService* current = nullptr;
OutsideMediaPlayer& defaultPlayer()
{
    static OutsideMediaPlayer p;
    return p;
}
} // namespace

MediaService& mediaService() { return current ? *current : defaultPlayer(); }
// Not owned: the service must outlive its use here, and null brings back the default player.
void setMediaService(MediaService* service) { current = service; }

QString mediaStatusText(MediaStatus status, const QString& file)
{
    switch (status) {
    case MediaStatus::Ok: return {};
    case MediaStatus::FileMissing: return QStringLiteral("Arquivo não encontrado: %1").arg(file);
    case MediaStatus::PlayerMissing:
        return QStringLiteral("Nenhum programa para exibir o vídeo %1").arg(file);
    case MediaStatus::StartFailed: return QStringLiteral("Não foi possível exibir o vídeo %1").arg(file);
    case MediaStatus::NotOpen: return QStringLiteral("Nenhum vídeo aberto");
    }
    return {};
}

OutsideMediaPlayer::OutsideMediaPlayer() : player_{QStringLiteral("xdg-open")} {}

// Events are not dispatched during this wait, so no handler runs while the object is being
// destroyed. A player that ignores SIGTERM is killed after about 200 ms.
OutsideMediaPlayer::~OutsideMediaPlayer()
{
    // Ending the program ends its videos.
    if (pid_) detail::terminate(pid_, 200, false);
}

// Counts from the next play(); a player that already runs is left alone.
void OutsideMediaPlayer::setPlayer(const QStringList& programAndArgs) { player_ = programAndArgs; }

MediaStatus OutsideMediaPlayer::open(const QString& file)
{
    // The old video ends even when the new file is missing; file_ is then empty and play() answers
    // NotOpen.
    close();
    if (!FileExists(file)) return MediaStatus::FileMissing;
    file_ = resolvePath(file);
    return MediaStatus::Ok;
}

MediaStatus OutsideMediaPlayer::play()
{
    if (file_.isEmpty()) return MediaStatus::NotOpen;
    // The file may have gone since open().
    if (!FileExists(file_)) return MediaStatus::FileMissing;
    if (player_.isEmpty() || findProgram(player_.front()).isEmpty()) return MediaStatus::PlayerMissing;
    // Comes after the checks, so a play() that fails one of them leaves the running video on.
    stop();
    QString error;
    // The file goes last and absolute, so it never reads as an option.
    pid_ = detail::spawn(findProgram(player_.front()), player_.mid(1) << file_, QString(), &error);
    return pid_ ? MediaStatus::Ok : MediaStatus::StartFailed;
}

void OutsideMediaPlayer::stop()
{
    if (pid_) {
        // Events are dispatched while the player has up to 500 ms to end, so handlers can run
        // before pid_ is cleared.
        detail::terminate(pid_, 500, true);
        pid_ = 0;
    }
}

void OutsideMediaPlayer::close()
{
    stop();
    file_.clear();
}

bool OutsideMediaPlayer::isPlaying() const
{
    // running() reaps an ended child, and the system may then reuse its pid. Dropping it at once
    // leaves stop() nothing to signal.
    if (pid_ && !detail::running(pid_)) pid_ = 0;
    return pid_ != 0;
}

MediaStatus RecordingMediaService::open(const QString& file)
{
    calls << QStringLiteral("open ") + file;
    // A name listed in `missing` plays the part of a file that does not exist, and also closes the
    // one opened before.
    if (missing.contains(file, Qt::CaseInsensitive)) {
        open_ = false;
        file_.clear();
        return MediaStatus::FileMissing;
    }
    open_ = true;
    playing_ = false;
    file_ = file;
    return MediaStatus::Ok;
}

MediaStatus RecordingMediaService::play()
{
    calls << QStringLiteral("play");
    if (!open_) return MediaStatus::NotOpen;
    playing_ = playStatus == MediaStatus::Ok;
    return playStatus;
}

void RecordingMediaService::stop()
{
    calls << QStringLiteral("stop");
    playing_ = false;
}

void RecordingMediaService::close()
{
    calls << QStringLiteral("close");
    open_ = false;
    playing_ = false;
    file_.clear();
}

} // namespace win
