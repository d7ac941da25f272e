#include "common/WorkingCopies.h"

#include "common/DraftFiles.h"
#include "common/WorkingCopyRecord.h"
#include "common/WriteProblems.h"

#include <win/files.h>
#include <win/path.h>
#include <win/process_identity.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace census {

namespace {

// The record is held only for a read and a write of a small file, synced
// with its folder: a few seconds on a disk loaded by other work; past this
// the other run is taken to be stuck and the write says the record is busy.
constexpr std::chrono::milliseconds kRecordLockWait{20000};

// The longest step between two looks at a record another run holds.
constexpr std::chrono::milliseconds kRecordLockStep{200};

std::chrono::milliseconds& recordLockWait()
{
    static std::chrono::milliseconds wait = kRecordLockWait;
    return wait;
}

QSet<QString>& copies()
{
    static QSet<QString> set;
    return set;
}

// What a file was when a copy was made from it or as the copy: a file
// replaced, cut, written or touched since has another stamp.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 device = 0, inode = 0;
    bool operator==(const FileStamp&) const = default;
};

struct CopyStamps {
    FileStamp source, copy;
};

std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(win::resolvePath(path)).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     quint64(st.st_dev), quint64(st.st_ino)};
}

// The stamps of this run's copies made from a source, by the copy's key.
QHash<QString, CopyStamps>& copyStamps()
{
    static QHash<QString, CopyStamps> stamps;
    return stamps;
}

// The files the program could not make, by their key, with why.
QHash<QString, QString>& filesNotMade()
{
    static QHash<QString, QString> notMade;
    return notMade;
}

QString& recordRoot()
{
    static QString root;
    return root;
}

using OutsideListeners = std::array<std::function<void(const QString&)>, 2>;

OutsideListeners& outsideRecordFolderListeners()
{
    static OutsideListeners listeners;
    return listeners;
}

// One key per file whatever case or separators the name was given in.
QString keyOfResolved(const QString& exactPath) { return QFileInfo(exactPath).absoluteFilePath().toLower(); }
QString key(const QString& path) { return keyOfResolved(win::resolvePath(path)); }

// The record and the lock guarding it, in the folder of the record.
struct RecordFiles {
    QString folder, record, lock;
};

RecordFiles recordFilesOf(const QString& folder)
{
    const QString f = QDir(folder).absolutePath();
    const QString record = f + QLatin1Char('/') + QLatin1String(kCopyRecordName);
    return {f, record, record + QStringLiteral(".lock")};
}

// Where a file stands on a record: the record's folder and the file's path
// inside it.
struct RecordPlace {
    QString folder, name;
};

RecordPlace placeOfResolved(const QString& exactPath)
{
    const QFileInfo file(exactPath);
    const QString absolute = file.absoluteFilePath();
    const QString root = recordRoot();
    if (!root.isEmpty() && absolute.startsWith(root + QLatin1Char('/')))
        return {root, absolute.mid(root.size() + 1)};
    return {file.absolutePath(), file.fileName()};
}

RecordPlace placeOf(const QString& path) { return placeOfResolved(win::resolvePath(path)); }

std::vector<CopyRecordLine> readRecord(const QString& record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (file.size() > kCopyRecordMaxBytes) return {};
    return ParseCopyRecord(file.read(kCopyRecordMaxBytes)).lines;
}

// The record replaced whole by `lines` (removed when there are none); the
// system's error number, 0 when done.
int writeRecord(const QString& record, const std::vector<CopyRecordLine>& lines)
{
    if (lines.empty()) {
        if (!QFile::remove(record) && QFileInfo::exists(record)) return EIO;
        return 0;
    }
    return ReplaceThroughDraft(record, FormatCopyRecord(lines));
}

// Takes the record's lock, looking again at short steps (the other run
// holds it for a moment) until the wait is over.
bool lockRecord(QLockFile& lock)
{
    const auto until = std::chrono::steady_clock::now() + recordLockWait();
    std::chrono::milliseconds step{10};
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(step);
        step = std::min(step * 2, kRecordLockStep);
    }
    return true;
}

// Runs `change` on the folder's record under its lock and returns its
// error number; without the lock (or the folder) nothing is changed and the
// lock's trouble is returned.
template <class F> int withRecord(const QString& folder, F change)
{
    const RecordFiles files = recordFilesOf(folder);
    if (!QFileInfo(files.folder).isDir()) return ENOENT;
    QLockFile lock(files.lock);
    if (!lockRecord(lock)) {
        // The lock file that could not be made says why (a full or
        // read-only disk); one held by another run all the wait: busy.
        const int systemError = errno;
        const int why = ErrorOfWriteProblem(CheckWritable(files.folder, files.folder).problem);
        if (why != 0) return why;
        if (lock.error() == QLockFile::LockFailedError) return kRecordBusy;
        return systemError != 0 ? systemError : EIO;
    }
    return change(files);
}

// The names of `exactPaths` inside their records, by the record's folder.
QMap<QString, QStringList> byRecord(const QStringList& exactPaths)
{
    QMap<QString, QStringList> names;
    for (const QString& path : exactPaths) {
        const RecordPlace place = placeOfResolved(path);
        names[place.folder] << place.name;
    }
    return names;
}

// This run's `names` put on the folder's record (`add`) or taken off it, in
// one change; a record they leave as it was is not written again. The
// system's error number, 0 when done.
int changeRecord(const QString& folder, const QStringList& names, bool add)
{
    return withRecord(folder, [&](const RecordFiles& files) {
        const std::vector<CopyRecordLine> before = readRecord(files.record);
        std::vector<CopyRecordLine> after = before;
        for (const QString& name : names) after = WithCopy(std::move(after), ThisRun(), name, add);
        return after == before ? 0 : writeRecord(files.record, after);
    });
}

} // namespace

void SetRecordWait(std::chrono::milliseconds wait) { recordLockWait() = wait; }

std::chrono::milliseconds RecordWait() { return recordLockWait(); }

void SetWorkingCopyRoot(const QString& folder)
{
    recordRoot() = folder.isEmpty() ? QString() : QFileInfo(win::resolvePath(folder)).absoluteFilePath();
}

QString WorkingCopyRoot() { return recordRoot(); }

void SetOutsideRecordFolderListener(OutsideRecordListener who, std::function<void(const QString&)> listener)
{
    outsideRecordFolderListeners().at(static_cast<size_t>(who)) = std::move(listener);
}

CopyOwner ThisRun()
{
    // Known once per process (a forked child is another run).
    static CopyOwner self;
    if (self.pid != qint64(::getpid())) {
        const QByteArray boot = QByteArray::fromStdString(win::bootId());
        self = {qint64(::getpid()), ProcessStartTime(qint64(::getpid())),
                IsBootId(boot) ? boot : QByteArray()};
    }
    return self;
}

quint64 ProcessStartTime(qint64 pid) { return win::processStartTime(pid); }

bool RunIsAlive(const CopyOwner& owner)
{
    return RecordedRunStillRuns(owner, ProcessStartTime(owner.pid), ThisRun().boot);
}

std::function<bool(const CopyOwner&)> AliveUnlessEndedRun(const std::optional<CopyOwner>& onlyRun)
{
    if (!onlyRun) return RunIsAlive;
    return [run = *onlyRun](const CopyOwner& owner) { return !(owner == run) || RunIsAlive(owner); };
}

bool RememberWorkingCopy(const QString& path, int* error)
{
    return RememberResolvedCopy(win::resolvePath(path), error);
}

bool RememberResolvedCopy(const QString& exactPath, int* error)
{
    return RememberResolvedCopies({exactPath}, error);
}

bool RememberResolvedCopies(const QStringList& exactPaths, int* error)
{
    if (error) *error = 0;
    for (const auto& [folder, names] : byRecord(exactPaths).asKeyValueRange()) {
        // A record outside the data folder is named, before it holds the
        // files, in the run's own folder and in its hold of the data folder,
        // so that a start after this run died finds it, whatever its
        // temporary folder.
        if (folder != recordRoot()) {
            for (const auto& listener : outsideRecordFolderListeners())
                if (listener) listener(folder);
        }
        const int e = changeRecord(folder, names, true);
        if (e != 0) {
            if (error) *error = e;
            return false;
        }
    }
    for (const QString& path : exactPaths) copies().insert(keyOfResolved(path));
    return true;
}

void ForgetResolvedCopy(const QString& exactPath)
{
    if (!copies().remove(keyOfResolved(exactPath))) return;
    const RecordPlace place = placeOfResolved(exactPath);
    changeRecord(place.folder, {place.name}, false);
}

bool IsWorkingCopy(const QString& path) { return copies().contains(key(path)); }

QStringList WorkingCopyNamesIn(const QString& folder)
{
    const QString dir = QFileInfo(win::resolvePath(folder)).absoluteFilePath();
    QStringList names;
    // The name of a file directly in the folder, from a path that begins
    // with the folder's own part `inside`.
    auto addIfIn = [&](const QString& path, const QString& inside) {
        if (!path.startsWith(inside, Qt::CaseInsensitive)) return;
        const QString name = path.mid(inside.size());
        if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    };
    // Where the folder's files stand on their record.
    const RecordPlace place = placeOfResolved(dir + QStringLiteral("/-"));
    const QString inside = place.name.chopped(1);
    for (const CopyRecordLine& line : readRecord(recordFilesOf(place.folder).record))
        addIfIn(line.name, inside);
    const QString prefix = keyOfResolved(dir) + QLatin1Char('/');
    for (const QString& k : std::as_const(copies())) addIfIn(k, prefix);
    return names;
}

bool DeleteWorkingCopy(const QString& path) { return !DeleteWorkingCopies({path}).isEmpty(); }

QStringList DeleteWorkingCopies(const QStringList& paths)
{
    QStringList deleted, gone;
    for (const QString& path : paths) {
        const QString k = key(path);
        if (!copies().contains(k)) continue;
        copyStamps().remove(k);
        if (win::FileExists(path) && win::DeleteFile(path)) deleted << path;
        if (win::FileExists(path)) continue;
        copies().remove(k);
        gone << win::resolvePath(path);
    }
    for (const auto& [folder, names] : byRecord(gone).asKeyValueRange()) changeRecord(folder, names, false);
    return deleted;
}

QStringList DeleteLayerCopies(const QString& folder, const QString& base, bool withAreaKml)
{
    QStringList deleted;
    const QString stem = folder + QLatin1Char('\\') + base;
    if (!win::FileExists(stem + QStringLiteral(".KML"))) return deleted;
    QStringList endings{QStringLiteral(".KML")};
    if (withAreaKml) endings << QStringLiteral("A.KML");
    endings << QStringLiteral(".shp") << QStringLiteral(".shx") << QStringLiteral(".dbf");
    for (const QString& ending : endings)
        if (DeleteWorkingCopy(stem + ending)) deleted << stem + ending;
    return deleted;
}

QStringList DeleteAllWorkingCopies() { return DeleteWorkingCopies(copies().values()); }

void ForgetWorkingCopies()
{
    copies().clear();
    copyStamps().clear();
}

void RememberCopySource(const QString& copy, const QString& source)
{
    const QString k = key(copy);
    const std::optional<FileStamp> from = stampOf(source), made = stampOf(copy);
    if (!copies().contains(k) || !from || !made) {
        copyStamps().remove(k);
        return;
    }
    copyStamps().insert(k, {*from, *made});
}

bool CopyMatchesSource(const QString& copy, const QString& source)
{
    const QString k = key(copy);
    const auto it = copyStamps().constFind(k);
    if (it == copyStamps().constEnd() || !copies().contains(k)) return false;
    return stampOf(source) == it->source && stampOf(copy) == it->copy;
}

QStringList SweepDeadWorkingCopies(const QString& folder, const std::optional<CopyOwner>& onlyRun)
{
    QStringList removed;
    withRecord(win::resolvePath(folder), [&](const RecordFiles& files) {
        // A draft of the record that a writer left when it died.
        QFile::remove(DraftPathOf(files.record));
        const std::vector<CopyRecordLine> lines = readRecord(files.record);
        const CopySweep sweep = PlanCopySweep(lines, AliveUnlessEndedRun(onlyRun));
        for (const QString& name : sweep.remove) {
            const QString path = files.folder + QLatin1Char('/') + name;
            const QFileInfo info(path);
            // Only a plain file (or a link, which goes without its target).
            if (info.isSymLink() || info.isFile()) {
                if (QFile::remove(path)) removed << path;
            }
        }
        // A record whose runs all still run stays as it is.
        if (sweep.keep.size() == lines.size()) return 0;
        return writeRecord(files.record, sweep.keep);
    });
    return removed;
}

void NoteFileNotMade(const QString& path, const QString& why)
{
    if (why.isEmpty())
        filesNotMade().remove(key(path));
    else
        filesNotMade().insert(key(path), why);
}

QString WhyFileNotMade(const QString& path) { return filesNotMade().value(key(path)); }

bool TakeOverEndedRunsCopy(const QString& path, const std::function<bool(const QString& path)>& whole)
{
    const QString exact = win::resolvePath(path);
    const QFileInfo info(exact);
    if (IsWorkingCopy(exact) || info.isSymLink() || !info.isFile()) return false;
    const RecordPlace place = placeOfResolved(exact);
    bool taken = false;
    withRecord(place.folder, [&](const RecordFiles& files) {
        const std::vector<CopyRecordLine> lines = readRecord(files.record);
        // What a sweep would remove: on the record, and no running instance
        // holds it.
        const CopySweep sweep = PlanCopySweep(lines, RunIsAlive);
        if (!sweep.remove.contains(place.name, Qt::CaseInsensitive) || !whole(exact)) return 0;
        std::vector<CopyRecordLine> after = sweep.keep;
        for (const CopyRecordLine& line : lines)
            if (!RunIsAlive(line.owner) && line.name.compare(place.name, Qt::CaseInsensitive) != 0)
                after.push_back(line);
        const int error = writeRecord(files.record, WithCopy(std::move(after), ThisRun(), place.name, true));
        taken = error == 0;
        return error;
    });
    if (taken) copies().insert(keyOfResolved(exact));
    return taken;
}

bool HeldByAnotherRunningCopy(const QString& path)
{
    const RecordPlace place = placeOf(path);
    const RecordFiles files = recordFilesOf(place.folder);
    return HeldByAnotherRun(readRecord(files.record), place.name, ThisRun(), RunIsAlive);
}

QString ExistingKmlMessage(const QString& kml, bool heldByAnotherRun)
{
    if (heldByAnotherRun)
        return QStringLiteral("O arquivo %1 está em uso por outra execução do programa: a camada não foi "
                              "convertida para KML")
            .arg(kml);
    return QStringLiteral(
               "O arquivo %1 já existe e não foi criado pelo programa: a camada não foi convertida "
               "para KML. Se não precisar dele, você pode apagá-lo e abrir a camada de novo")
        .arg(kml);
}

} // namespace census
