#include "common/DataFolderHold.h"

#include "common/DraftFiles.h"
#include "common/RunFolders.h"
#include "common/WorkingCopies.h"
#include "common/WriteProblems.h"

#include <win/path.h>
#include <win/process_identity.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace census {

namespace {

// How long a start waits for another start that is looking at the hold,
// and how often it looks again meanwhile.
constexpr auto kHoldLockWait = std::chrono::milliseconds(2000);
constexpr auto kHoldLockPoll = std::chrono::milliseconds(20);
// The start of the hold's lines after the run's mark: a viewer, the
// temporary folder, a folder of a record.
constexpr char kViewerLineTag[] = "visualizador";
constexpr char kTempFolderTag[] = "temporarios";
constexpr char kRecordFolderTag[] = "registros";

QString& heldFolder()
{
    static QString folder;
    return folder;
}

// The folders this run's hold already names (or that it tried to name).
QSet<QString>& foldersInHold()
{
    static QSet<QString> folders;
    return folders;
}

QString holdPath(const QString& folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kDataFolderHoldName);
}

// Two starts at once look at the hold one after the other: a lock on the
// data folder itself, so that no file is made for it. Where the file
// system keeps no such locks, the start goes on without. A run that cannot
// write its hold into a folder it may not write to keeps the lock for as
// long as it runs: then the lock is its hold.
class HoldLock {
public:
    explicit HoldLock(const QString& folder)
        : folder_(folder),
          fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ < 0) return;
        const auto until = std::chrono::steady_clock::now() + kHoldLockWait;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            if (std::chrono::steady_clock::now() >= until) {
                timedOut_ = true;
                return;
            }
            std::this_thread::sleep_for(kHoldLockPoll);
        }
        locked_ = true;
    }
    ~HoldLock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    HoldLock(const HoldLock&) = delete;
    HoldLock& operator=(const HoldLock&) = delete;
    // Another start, or a run that holds the folder by the lock, kept the
    // lock all the while.
    bool timedOut() const { return timedOut_; }
    // The lock is this run's.
    bool locked() const { return locked_; }
    const QString& folder() const { return folder_; }

private:
    QString folder_;
    int fd_ = -1;
    bool timedOut_ = false;
    bool locked_ = false;
};

// The lock of the data folder this run holds by the lock alone (its hold
// could not be written there).
std::unique_ptr<HoldLock>& keptLock()
{
    static std::unique_ptr<HoldLock> lock;
    return lock;
}

struct stat entryOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) st.st_mode = 0;
    return st;
}

bool isFolderEntry(const QString& path) { return S_ISDIR(entryOf(path).st_mode); }
bool isLinkEntry(const QString& path) { return S_ISLNK(entryOf(path).st_mode); }

// The hold's one rule for its place, which its reader and its writer
// follow: only a plain file there is a hold. A link there is neither read
// nor written through (the file it leads to is not the program's to
// replace): a start refuses it with its why.

// The record a hold file holds: only a plain file (not a link) is read.
std::optional<HoldRecord> readHold(const QString& path)
{
    if (!S_ISREG(entryOf(path).st_mode)) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return ParseHold(file.read(kDataFolderHoldMaxBytes + 1));
}

// The hold written whole through its draft; one past its bound is not
// written (it could not be read back), nor one through a link. The
// system's error number, 0 when done.
int writeHold(const QString& path, const HoldRecord& record)
{
    if (isLinkEntry(path)) return ELOOP;
    const QByteArray text = FormatHold(record);
    if (text.size() > kDataFolderHoldMaxBytes) return EFBIG;
    return ReplaceThroughDraft(path, text);
}

// This run's hold in `root` changed by `change` under the lock (not when
// the hold is another run's, or `change` says no); whether it was written.
bool changeOwnHold(const QString& root, const std::function<bool(HoldRecord&)>& change)
{
    const QString path = holdPath(root);
    const HoldLock lock(root);
    std::optional<HoldRecord> record = readHold(path);
    if (!record || !(record->run == ThisRun()) || !change(*record)) return false;
    return writeHold(path, *record) == 0;
}

// What the run that died, whose hold this start took over, left outside
// the data folder: its viewers closed, its files on the records its hold
// names and its own folders in its temporary folder removed; nothing of
// another run.
void removeLeftBy(const HoldRecord& dead, DataFolderHold& result)
{
    // The viewers first: they may still show its files.
    for (const CopyOwner& viewer : dead.viewers)
        if (EndRecordedViewer(viewer)) ++result.viewersClosed;
    for (const QString& folder : dead.recordFolders)
        result.leftRemoved += SweepDeadWorkingCopies(folder, dead.run);
    if (dead.tempFolder.isEmpty()) return;
    const EndedRunsCleanUp done = CleanUpAfterEndedRuns(dead.tempFolder, dead.run);
    result.viewersClosed += done.viewersClosed;
    result.leftRemoved += done.foldersRemoved;
}

std::optional<CopyOwner> runOf(const std::optional<HoldRecord>& record)
{
    return record ? std::optional<CopyOwner>(record->run) : std::nullopt;
}

// Under `lock`: the hold looked at again and written for this run, unless
// another live run has it or it cannot be written; the hold of a run that
// died goes into `left`.
DataFolderHold holdUnderLock(const QString& root, const QString& tempFolder, const HoldLock& lock,
                             std::optional<HoldRecord>& left)
{
    DataFolderHold result;
    const QString path = holdPath(root);
    const std::optional<HoldRecord> found = readHold(path);
    if (HeldByAnotherLiveRun(runOf(found), ThisRun(), RunIsAlive)) {
        result.holder = found->run;
        return result;
    }
    if (lock.timedOut()) {
        result.error = EAGAIN;
        return result;
    }
    // A folder on a read-only disk needs no hold: no run changes it (the
    // start says it cannot be written).
    const WriteProblem problem = CheckWritable(root, root).problem;
    if (problem == WriteProblem::ReadOnlyDisk) {
        result.unwritableFolder = true;
        result.error = EROFS;
        return result;
    }
    // A folder this user may not write to may still have folders below it
    // that take files (an import, a dictionary's copy): the lock, kept for
    // as long as this run runs, is its hold. Where the file system keeps no
    // locks nothing can hold it, and the start goes on as on a read-only
    // disk.
    if (problem == WriteProblem::NoPermission) {
        result.heldByLock = lock.locked();
        result.unwritableFolder = !lock.locked();
        result.error = EACCES;
        return result;
    }
    // A folder, or a link, where the hold or its draft goes stays as it is.
    for (const QString& place : {path, DraftPathOf(path)})
        if (isFolderEntry(place)) {
            result.folderInPlace = place;
            result.error = EISDIR;
            return result;
        }
    if (isLinkEntry(path)) {
        result.linkInPlace = path;
        result.error = ELOOP;
        return result;
    }
    if (problem == WriteProblem::DiskFull) {
        result.error = ENOSPC;
        return result;
    }
    // No hold, a damaged one, or one of a run that died: taken over (this
    // run's own, taken again, keeps its viewers).
    const bool own = found && found->run == ThisRun();
    result.error = writeHold(path, own ? *found : HoldRecord{ThisRun(), {}, tempFolder, {}});
    result.held = result.error == 0;
    if (result.held && found && !own) left = found;
    return result;
}

} // namespace

QByteArray FormatHold(const HoldRecord& record)
{
    QByteArray text = FormatRunMark(record.run);
    if (!record.tempFolder.isEmpty())
        text += QByteArray(kTempFolderTag) + '\t' + record.tempFolder.toUtf8() + '\n';
    for (const QString& folder : record.recordFolders)
        text += QByteArray(kRecordFolderTag) + '\t' + folder.toUtf8() + '\n';
    for (const CopyOwner& viewer : record.viewers)
        text += QByteArray(kViewerLineTag) + '\t' + FormatRunMark(viewer);
    return text;
}

std::optional<HoldRecord> ParseHold(const QByteArray& text)
{
    if (text.size() > kDataFolderHoldMaxBytes) return std::nullopt;
    const qsizetype end = text.indexOf('\n');
    if (end < 0) return std::nullopt;
    const std::optional<CopyOwner> run = ParseRunMark(text.left(end + 1));
    if (!run) return std::nullopt;
    HoldRecord record{*run, {}, {}, {}};
    for (const QByteArray& line : text.mid(end + 1).split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0) continue;
        const QByteArray tag = line.left(tab), value = line.mid(tab + 1);
        if (tag == kViewerLineTag) {
            if (const std::optional<CopyOwner> viewer = ParseRunMark(value + '\n'))
                record.viewers.push_back(*viewer);
        } else if (const std::optional<QString> folder = RecordedFolder(value)) {
            if (tag == kTempFolderTag)
                record.tempFolder = *folder;
            else if (tag == kRecordFolderTag && !record.recordFolders.contains(*folder))
                record.recordFolders << *folder;
        }
    }
    return record;
}

std::optional<HoldRecord> WithRecordFolder(HoldRecord record, const QString& folder)
{
    if (record.recordFolders.contains(folder)) return record;
    record.recordFolders << folder;
    if (FormatHold(record).size() > kDataFolderHoldMaxBytes) return std::nullopt;
    return record;
}

bool HeldByAnotherLiveRun(const std::optional<CopyOwner>& found, const CopyOwner& self,
                          const std::function<bool(const CopyOwner&)>& alive)
{
    return found && !(*found == self) && alive(*found);
}

bool StartGoesOn(const DataFolderHold& hold)
{
    return hold.held || hold.heldByLock || (!hold.holder && hold.unwritableFolder);
}

DataFolderHold TakeDataFolderHold(const QString& folder, const QString& tempFolder)
{
    const QString root = QFileInfo(win::resolvePath(folder)).absoluteFilePath();
    // Held by this run's lock already.
    if (keptLock() && keptLock()->folder() == root) {
        DataFolderHold result;
        result.heldByLock = true;
        result.error = EACCES;
        return result;
    }
    // Held by a live run: said before anything is done in the folder.
    if (const std::optional<HoldRecord> found = readHold(holdPath(root));
        HeldByAnotherLiveRun(runOf(found), ThisRun(), RunIsAlive)) {
        DataFolderHold result;
        result.holder = found->run;
        return result;
    }
    std::optional<HoldRecord> left;
    auto lock = std::make_unique<HoldLock>(root);
    DataFolderHold result = holdUnderLock(root, tempFolder, *lock, left);
    if (result.heldByLock) keptLock() = std::move(lock);
    if (!result.held) return result;
    heldFolder() = root;
    foldersInHold().clear();
    SetOutsideRecordFolderListener(OutsideRecordListener::DataFolderHold, RecordFolderInHold);
    // What the run that died left (each viewer only while it is still the
    // process recorded and this user's).
    if (left) removeLeftBy(*left, result);
    return result;
}

void RecordViewerInHold(qint64 pid)
{
    const QString root = heldFolder();
    const CopyOwner viewer = StartedViewer(pid);
    if (root.isEmpty() || viewer.started == 0) return;
    changeOwnHold(root, [&](HoldRecord& record) {
        // Only the viewers that still run stay on it: the hold stays small.
        std::erase_if(record.viewers, [](const CopyOwner& v) { return !RecordedViewerRuns(v); });
        record.viewers.push_back(viewer);
        return true;
    });
}

void RecordFolderInHold(const QString& folder)
{
    const QString root = heldFolder();
    if (root.isEmpty() || folder.isEmpty() || foldersInHold().contains(folder)) return;
    // Once a run, also when the hold is full: the run folder names it too.
    foldersInHold().insert(folder);
    changeOwnHold(root, [&](HoldRecord& record) {
        const std::optional<HoldRecord> with = WithRecordFolder(record, folder);
        if (!with || *with == record) return false;
        record = *with;
        return true;
    });
}

void ReleaseDataFolderHold()
{
    keptLock().reset();
    const QString root = heldFolder();
    if (root.isEmpty()) return;
    heldFolder().clear();
    const QString path = holdPath(root);
    const HoldLock lock(root);
    if (lock.timedOut()) return;
    if (runOf(readHold(path)) == std::optional<CopyOwner>(ThisRun())) QFile::remove(path);
}

QString SecondRunMessage(const QString& folder, const CopyOwner& holder, const QDateTime& started)
{
    const QString when = started.isValid()
                             ? started.toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm:ss"))
                             : QStringLiteral("hora desconhecida");
    return QStringLiteral("A pasta de dados %1 já está em uso por outra execução do programa (processo %2, "
                          "iniciado em %3).\n\nUse o programa que já está aberto, ou feche-o antes de "
                          "iniciar o programa de novo nesta pasta. Esta execução termina sem alterar nada.")
        .arg(QDir::toNativeSeparators(folder), QString::number(holder.pid), when);
}

QString UnheldFolderMessage(const QString& folder, const DataFolderHold& hold)
{
    const QString root = QFileInfo(win::resolvePath(folder)).absoluteFilePath();
    QString why;
    if (!hold.folderInPlace.isEmpty())
        why = WriteErrorText(hold.folderInPlace, EISDIR, root);
    else if (!hold.linkInPlace.isEmpty())
        why = QStringLiteral("%1 é um atalho (link simbólico) para %2, e o programa grava nesse nome a marca "
                             "de que a pasta está em uso. Ele não grava através de um atalho, para não "
                             "alterar o arquivo para onde o atalho aponta. Apague o atalho (o arquivo para "
                             "onde ele aponta fica como está) e tente de novo.")
                  .arg(QDir::toNativeSeparators(hold.linkInPlace),
                       QDir::toNativeSeparators(QFileInfo(hold.linkInPlace).symLinkTarget()));
    else if (hold.error == EAGAIN)
        why = QStringLiteral("Outra execução do programa está usando esta pasta, ou começando nela neste "
                             "momento. Use a que já está aberta, ou feche-a e inicie o programa de novo "
                             "depois.");
    else
        why = WriteErrorText(holdPath(root), hold.error, root);
    return QStringLiteral("O programa não pode marcar a pasta de dados %1 como em uso por esta execução, e "
                          "sem essa marca outra execução do programa poderia usar a mesma pasta ao mesmo "
                          "tempo.\n\n%2\n\nEsta execução termina sem alterar nada.")
        .arg(QDir::toNativeSeparators(root), why);
}

QDateTime RunStartTime(const CopyOwner& run)
{
    const std::int64_t ms = win::startTimeToEpochMs(run.started);
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime();
}

} // namespace census
