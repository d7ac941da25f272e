/*
 * Gives the running program one temporary folder marked with its identity, and clears away those
 * left by ended runs. RunFolder makes and marks the folder when first needed; viewers started and
 * folders holding working-copy records are then noted in files inside it. CleanUpAfterEndedRuns
 * reads those files from an ended run's folder, closes the viewers, sweeps the records and only
 * then removes the folder. A folder without a readable mark of an ended run is left alone.
 */
#include "common/RunFolders.h"

#include "common/WorkingCopies.h"

#include <win/process_identity.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

namespace census {

namespace {

// Holds this run's folder. QTemporaryDir deletes its folder when destroyed, so resetting the
// pointer, or the normal end of the program, removes it.
std::unique_ptr<QTemporaryDir>& runFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

// The text of a record file `name` of the run folder `folder`: only a plain
// file of this user, within `maxBytes`.
QByteArray readRunRecord(const QString& folder, const char* name, qint64 maxBytes)
{
    const QFileInfo info(folder + QLatin1Char('/') + QLatin1String(name));
    if (!info.isFile() || info.isSymLink() || info.ownerId() != ::geteuid()) return {};
    QFile record(info.filePath());
    // A record over the limit yields nothing at all, since a cut could leave a shortened last line
    // that still reads as a valid entry.
    if (!record.open(QIODevice::ReadOnly) || record.size() > maxBytes) return {};
    return record.read(maxBytes);
}

// Closes the viewers recorded in the run folder `folder`.
int closeRecordedViewers(const QString& folder)
{
    int closed = 0;
    for (const CopyOwner& viewer :
         ParseViewerRecord(readRunRecord(folder, kViewerRecordName, kViewerRecordMaxBytes)))
        if (EndRecordedViewer(viewer)) ++closed;
    return closed;
}

// Sweeps the records of working copies the run folder `folder` names (of
// `onlyRun`'s files alone, when given).
void sweepRecordFolders(const QString& folder, const std::optional<CopyOwner>& onlyRun)
{
    for (const QString& records :
         ParseRecordFolders(readRunRecord(folder, kRecordFoldersName, kViewerRecordMaxBytes)))
        SweepDeadWorkingCopies(records, onlyRun);
}

} // namespace

QByteArray FormatRunMark(const CopyOwner& owner) { return FormatCopyOwner(owner) + '\n'; }

std::optional<CopyOwner> ParseRunMark(const QByteArray& text)
{
    // The closing newline is written last, so a mark cut short while being written is refused.
    if (text.size() > kRunMarkMaxBytes || !text.endsWith('\n')) return std::nullopt;
    const std::optional<CopyOwner> owner = ParseCopyOwner(text.chopped(1).split('\t'));
    // A run whose start is unknown can never be told apart from a live one.
    if (!owner || owner->started == 0) return std::nullopt;
    return owner;
}

bool MarkFolderAsThisRun(const QString& folder)
{
    QFile mark(folder + QLatin1Char('/') + QLatin1String(kRunMarkName));
    // NewOnly makes the open fail if a mark exists, so a folder never changes its owner.
    if (!mark.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const QByteArray text = FormatRunMark(ThisRun());
    // The write may only reach the buffer; flush() brings out a failure such as a full disk.
    return mark.write(text) == text.size() && mark.flush();
}

// Decides from the gathered facts alone, without touching the disk. Any doubt about name, type,
// owner or mark answers false, which keeps the folder.
bool LeftByEndedRun(const LeftRunFolder& entry, const QString& pattern,
                    const std::function<bool(const CopyOwner&)>& alive)
{
    const QRegularExpression kind(QRegularExpression::wildcardToRegularExpression(pattern));
    if (!kind.match(entry.name).hasMatch() || !entry.plainFolder || !entry.ownUser || !entry.markIsPlainFile)
        return false;
    const std::optional<CopyOwner> owner = ParseRunMark(entry.mark);
    return owner && !alive(*owner);
}

QStringList RemoveFoldersOfEndedRuns(const QString& parent, const QString& pattern,
                                     const std::function<void(const QString& folder)>& beforeRemoval,
                                     const std::optional<CopyOwner>& onlyRun)
{
    const auto alive = AliveUnlessEndedRun(onlyRun);
    const uint self = ::geteuid();
    QStringList removed;
    const QFileInfoList entries = QDir(parent).entryInfoList(
        {pattern}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        LeftRunFolder entry;
        entry.name = info.fileName();
        // isDir() follows links, so a link to a folder has to be ruled out separately.
        entry.plainFolder = info.isDir() && !info.isSymLink();
        entry.ownUser = info.ownerId() == self;
        if (entry.plainFolder) {
            const QFileInfo markInfo(info.filePath() + QLatin1Char('/') + QLatin1String(kRunMarkName));
            entry.markIsPlainFile = markInfo.isFile() && !markInfo.isSymLink() && markInfo.ownerId() == self;
            QFile mark(markInfo.filePath());
            // Reads one byte more than allowed, so that ParseRunMark sees an overlong mark as such
            // and not as one cut to a valid size.
            if (entry.markIsPlainFile && mark.open(QIODevice::ReadOnly))
                entry.mark = mark.read(kRunMarkMaxBytes + 1);
        }
        if (!LeftByEndedRun(entry, pattern, alive)) continue;
        // Has to come before the removal, because the callback reads records kept inside the
        // folder.
        if (beforeRemoval) beforeRemoval(info.filePath());
        // A folder that could not be removed completely is not reported; whatever is left of it
        // stays.
        if (QDir(info.filePath()).removeRecursively()) removed << info.filePath();
    }
    return removed;
}

// Returns an empty text when no folder could be made and marked, and the next call tries again.
// Callers should ask each time and not keep the path, as the folder may be replaced.
QString RunFolder()
{
    std::unique_ptr<QTemporaryDir>& folder = runFolder();
    // Removed from outside meanwhile (a cleaner of old temporary files): made anew.
    if (folder && !QFileInfo(folder->path()).isDir()) folder.reset();
    if (!folder) {
        // Held locally until it is marked; on the early return its destructor deletes the unmarked
        // folder.
        auto made = std::make_unique<QTemporaryDir>(
            QDir::tempPath() + QLatin1Char('/') + QLatin1String(kRunFolderPrefix) + QStringLiteral("XXXXXX"));
        // Without its mark a later start could not tell it is ours: unused.
        if (!made->isValid() || !MarkFolderAsThisRun(made->path())) return {};
        folder = std::move(made);
    }
    return folder->path();
}

// A process number can be reused, so the start time and this run's boot are kept with it to tell
// the viewer from a later process.
CopyOwner StartedViewer(qint64 pid) { return {pid, ProcessStartTime(pid), ThisRun().boot}; }

bool RecordedViewerRuns(const CopyOwner& viewer)
{
    return RunIsAlive(viewer) && win::isRecordedProcess(viewer.pid, viewer.started);
}

bool EndRecordedViewer(const CopyOwner& viewer)
{
    return RunIsAlive(viewer) && win::endRecordedProcess(viewer.pid, viewer.started, kLeftViewerGraceMs);
}

void RecordStartedViewer(qint64 pid)
{
    const QString folder = RunFolder();
    const CopyOwner viewer = StartedViewer(pid);
    // A viewer with unknown start time is not recorded, since ParseRunMark would refuse its line
    // anyway.
    if (folder.isEmpty() || viewer.started == 0) return;
    QFile record(folder + QLatin1Char('/') + QLatin1String(kViewerRecordName));
    if (record.open(QIODevice::WriteOnly | QIODevice::Append)) record.write(FormatRunMark(viewer));
}

void NoteRecordFolderOfThisRun(const QString& folder)
{
    static QSet<QString> noted;
    static QString notedIn;
    const QString run = RunFolder();
    if (run.isEmpty() || folder.isEmpty()) return;
    // A run folder made anew (removed from outside) has no record yet.
    if (run != notedIn) {
        noted.clear();
        notedIn = run;
    }
    // Saves writing the same folder twice. A folder enters `noted` only after its line was written
    // and flushed, so a failed attempt is repeated on the next call.
    if (noted.contains(folder)) return;
    QFile record(run + QLatin1Char('/') + QLatin1String(kRecordFoldersName));
    if (record.open(QIODevice::WriteOnly | QIODevice::Append) && record.write(folder.toUtf8() + '\n') > 0 &&
        record.flush())
        noted.insert(folder);
}

// Takes absolute paths only, which also drops the empty piece behind the last newline. Converting
// back to UTF-8 and comparing refuses bytes that were not valid UTF-8 and would name another
// folder.
std::optional<QString> RecordedFolder(const QByteArray& line)
{
    const QString folder = QString::fromUtf8(line);
    if (!folder.startsWith(QLatin1Char('/')) || folder.toUtf8() != line) return std::nullopt;
    for (const QChar c : folder)
        if (c < QLatin1Char(' ') || c == QChar(0x7F)) return std::nullopt;
    return folder;
}

QStringList ParseRecordFolders(const QByteArray& text)
{
    QStringList folders;
    if (text.size() > kViewerRecordMaxBytes) return folders;
    for (const QByteArray& line : text.split('\n'))
        if (const std::optional<QString> folder = RecordedFolder(line)) folders << *folder;
    return folders;
}

void RemoveRunFolder() { runFolder().reset(); }

std::vector<CopyOwner> ParseViewerRecord(const QByteArray& text)
{
    std::vector<CopyOwner> viewers;
    if (text.size() > kViewerRecordMaxBytes) return viewers;
    // split() removed the newline that ParseRunMark demands, so it is put back. Lines that do not
    // parse are skipped and the others still count.
    for (const QByteArray& line : text.split('\n'))
        if (const std::optional<CopyOwner> viewer = ParseRunMark(line + '\n')) viewers.push_back(*viewer);
    return viewers;
}

EndedRunsCleanUp CleanUpAfterEndedRuns(const QString& tempFolder, const std::optional<CopyOwner>& onlyRun)
{
    EndedRunsCleanUp done;
    // The viewers first: they may still show the files of the folders.
    done.foldersRemoved = RemoveFoldersOfEndedRuns(
        tempFolder, QLatin1String(kRunFolderPrefix) + QLatin1Char('*'),
        [&](const QString& folder) {
            done.viewersClosed += closeRecordedViewers(folder);
            sweepRecordFolders(folder, onlyRun);
        },
        onlyRun);
    // The second pass handles folders of the area KML pattern by the same mark rule, but has no
    // viewers or records to deal with, hence the empty callback.
    done.foldersRemoved +=
        RemoveFoldersOfEndedRuns(tempFolder, QLatin1String(kAreaKmlFolderPattern), {}, onlyRun);
    return done;
}

namespace {

// From the program's start, the run's own folder names every folder outside
// the data folder whose record holds a file of this run.
const bool kRunFolderNamesOutsideRecords =
    (SetOutsideRecordFolderListener(OutsideRecordListener::RunFolder, NoteRecordFolderOfThisRun), true);

} // namespace

} // namespace census
