// The record, kept on disk in the data folder, of the working copies that
// runs of the program made there and of the temporary files they write
// before a file is whole: one line per file with the process that made it.
// A run that ended without cleaning up (a crash) leaves its lines; the next
// run removes those files, and only those.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace census {

// The record's file name inside the folder of the copies.
inline constexpr char kCopyRecordName[] = ".virdantex-copias";
// A record larger than this is damaged and is not read.
inline constexpr qint64 kCopyRecordMaxBytes = 1 << 20;

// The process that made a copy: its id, the time it started (a reused id
// is another process) and the machine's boot it runs in (after a restart of
// the machine an id and start time may come again).
struct CopyOwner {
    qint64 pid = 0;
    quint64 started = 0;
    QByteArray boot{}; // empty: the system did not say (or a record written before boots were kept)
    bool operator==(const CopyOwner&) const = default;
};

// Whether `text` is a boot as the system names it: a UUID in its
// 36-character text (hexadecimal digits and four dashes).
bool IsBootId(const QByteArray& text);
// A run's fields in the records: "pid<TAB>start<TAB>boot", or
// "pid<TAB>start" for a run whose boot is not known (the form records had
// before boots were kept, which still read).
QByteArray FormatCopyOwner(const CopyOwner& owner);
// The run such fields give; nothing for any others (a process id that is
// no positive number, a start time that is no number, a boot that is
// none, too few or too many fields).
std::optional<CopyOwner> ParseCopyOwner(const QList<QByteArray>& fields);

// Whether the run `recorded` still runs, from what the system says now:
// the process of its id started at `startedNow` (0: none runs), in the boot
// `bootNow` (empty: the system does not say). A run has ended when its
// process is gone, when a process of its id started at another time (the
// id reused), or when the machine started again since the run began (the
// boots differ); whatever program file the process runs. A record without
// its boot is judged by its process alone.
bool RecordedRunStillRuns(const CopyOwner& recorded, quint64 startedNow, const QByteArray& bootNow);

struct CopyRecordLine {
    CopyOwner owner;
    QString name; // the file's path inside the record's folder, folders joined by "/"
    bool operator==(const CopyRecordLine&) const = default;
};

// Whether `name` may stand in a record: a plain file name of the working
// copies' kinds (.kml, .shp, .shx, .dbf) that stays inside the folder: no
// separators, drive, parent or hidden names, no control characters.
bool IsRecordableCopyName(const QString& name);

// The temporary name a file is written under before it is whole:
// ".~" + a token of kTemporaryTokenLength letters or digits + "~" + the
// file's own name, in the file's own folder (hidden from the folder lists;
// the name's extension stays, so writers that go by it take it).
inline constexpr int kTemporaryTokenLength = 6;
QString TemporaryNameFor(const QString& name, const QString& token);
// Whether `name` is such a temporary name of a plain file name.
bool IsTemporaryName(const QString& name);

// Whether `path` may stand in a record: folders below the record's folder
// (joined by "/", none of them "." or "..", empty, or holding a separator,
// a drive or a control character), then a working copy's name or a
// temporary name.
bool IsRecordablePath(const QString& path);

struct ParsedCopyRecord {
    std::vector<CopyRecordLine> lines;
    int refused = 0; // damaged or hostile lines, never acted on
};

// The lines of a record's text (the owner's fields, then a tab and the
// name, UTF-8).
ParsedCopyRecord ParseCopyRecord(const QByteArray& text);
QByteArray FormatCopyRecord(const std::vector<CopyRecordLine>& lines);

// The lines without `name` of `owner` (names compare without case, as the
// path layer finds files), then with it when `add` and it is recordable.
std::vector<CopyRecordLine> WithCopy(std::vector<CopyRecordLine> lines, const CopyOwner& owner,
                                     const QString& name, bool add);

struct CopySweep {
    QStringList remove;               // files of owners no longer running
    std::vector<CopyRecordLine> keep; // the lines of running owners
};

// What a start does with a record: the copies of owners that are not
// `alive` go, the others stay.
CopySweep PlanCopySweep(const std::vector<CopyRecordLine>& lines,
                        const std::function<bool(const CopyOwner&)>& alive);

// Whether `name` is on the record for an owner other than `self` that is
// `alive` (another running instance of the program).
bool HeldByAnotherRun(const std::vector<CopyRecordLine>& lines, const QString& name, const CopyOwner& self,
                      const std::function<bool(const CopyOwner&)>& alive);

} // namespace census
