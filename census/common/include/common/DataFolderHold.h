// One run per data folder. A run holds the data folder it started in for as
// long as it runs: the hold, a file in the folder, names the run by its
// process id, the time it started and the machine's boot, as the marks of
// the run folders and the records of the viewers do (common/RunFolders.h),
// so that a reused id, or one recorded before the machine started again, is
// another process. A second run started on a folder that a live run holds
// (from whichever program file) says so and ends without touching
// anything; a hold whose run no longer runs (it died) is taken over by the
// start. A run that cannot write its hold (a full disk, a folder or a link
// standing where the hold goes) says why and ends before it changes
// anything too. Only a plain file in the hold's place is a hold: a link
// there is neither read nor written through. A folder this user may not
// write to (whose folders below may still take files) is held by a lock on
// the folder that the run keeps while it runs; only a folder on a read-only
// disk needs no hold.
//
// The hold also names what the run made outside the data folder: the
// temporary folder it keeps its own folders in, the folders whose records
// of working copies hold its files (the drafts of a save into a folder the
// user chose), and the globe viewers it started. A start that takes over
// the hold of a run that died closes those viewers and removes what that
// run, and only that run, left there, whatever temporary folder either run
// had.
#pragma once
#include "common/WorkingCopyRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace census {

// The hold's name inside the data folder.
inline constexpr char kDataFolderHoldName[] = ".virdantex-execucao";
// A hold larger than this is damaged.
inline constexpr qint64 kDataFolderHoldMaxBytes = 1 << 16;

// What a hold says: the run, then what it made outside the data folder.
struct HoldRecord {
    CopyOwner run;
    std::vector<CopyOwner> viewers; // the globe viewers it started
    QString tempFolder{};           // where its run folder and area folders are
    QStringList recordFolders{};    // folders whose records of working copies hold its files
    bool operator==(const HoldRecord&) const = default;
};
// The hold's text: the run's mark (common/RunFolders.h), then a
// "temporarios<TAB>folder" line, one "registros<TAB>folder" line a record
// folder and one "visualizador<TAB>" line a viewer, followed by its mark.
QByteArray FormatHold(const HoldRecord& record);
// The record a hold's text gives; nothing when its first line names no
// run. Damaged lines (a folder that is no whole absolute path) are skipped.
std::optional<HoldRecord> ParseHold(const QByteArray& text);
// The record with `folder` among its record folders; nothing when the
// hold would grow past its bound (the record is then left as it is: the
// run folder still names the folder).
std::optional<HoldRecord> WithRecordFolder(HoldRecord record, const QString& folder);

// Whether the run a found hold names (none: no hold, or a damaged one) is
// another run that is `alive`: then the start gives way to it.
bool HeldByAnotherLiveRun(const std::optional<CopyOwner>& found, const CopyOwner& self,
                          const std::function<bool(const CopyOwner&)>& alive);

// What a start found.
struct DataFolderHold {
    bool held = false;               // this run holds the folder now
    bool heldByLock = false;         // this run holds it by the lock it keeps (no hold could be written)
    std::optional<CopyOwner> holder; // the live run that holds it instead
    int error = 0;                   // why the hold could not be written (the system's number)
    QString folderInPlace;           // a folder standing where the hold (or its draft) goes
    QString linkInPlace;             // a link standing where the hold goes
    bool unwritableFolder = false;   // nothing can be written into the folder: no hold is needed
    int viewersClosed = 0;           // the viewers of a run that died, closed
    QStringList leftRemoved;         // the files and folders a run that died left, removed
};

// Whether the start goes on after `hold`: it holds the folder (by its hold
// or by the lock), or nothing can be written into it (no run can change
// it).
bool StartGoesOn(const DataFolderHold& hold);

// Takes the hold of `folder` for this run, naming `tempFolder` (when given)
// as the run's temporary folder, unless another live run has it or it
// cannot be written (a folder this user may not write to is held by the
// lock instead). Once this run holds the folder, the viewers a run that
// died recorded in its hold are closed, and what that run left in the
// folders its hold names is removed: its files on those records, its own
// folders in its temporary folder.
DataFolderHold TakeDataFolderHold(const QString& folder, const QString& tempFolder = {});
// Adds the viewer `pid` to this run's hold (the viewers recorded there
// that no longer run leave it).
void RecordViewerInHold(qint64 pid);
// Adds a folder whose record of working copies holds a file of this run
// to this run's hold, once.
void RecordFolderInHold(const QString& folder);
// The hold this run took goes (the program's end), and the lock it kept; a
// hold of another run is left alone.
void ReleaseDataFolderHold();

// The start's message when `holder`, started at `started`, holds `folder`.
QString SecondRunMessage(const QString& folder, const CopyOwner& holder, const QDateTime& started);
// The start's message when the hold of `folder` could not be written.
QString UnheldFolderMessage(const QString& folder, const DataFolderHold& hold);
// When a run started, as the clock on the wall tells it (invalid when the
// system does not say).
QDateTime RunStartTime(const CopyOwner& run);

} // namespace census
