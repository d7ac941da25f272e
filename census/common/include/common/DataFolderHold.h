// One run per data folder. A run holds the data folder it started in for as
// long as it runs: the hold, a file in the folder, names the run by its
// process id and the time it started, as the marks of the run folders and
// the records of the viewers do (common/RunFolders.h), so that a reused id
// is another process; a process that runs another program holds nothing.
// A second run started on a folder that a live run holds says so and ends
// without touching anything; a hold whose run no longer runs (it died) is
// taken over by the start. A run that cannot write its hold (a full disk, a
// folder standing where the hold goes) says why and ends before it changes
// anything too; only a folder nothing can be written into needs no hold.
//
// The hold also names the globe viewers the run started, so that a start
// after the run died closes them, whatever temporary folder either run had.
#pragma once
#include "common/WorkingCopyRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace census {

// The hold's name inside the data folder.
inline constexpr char kDataFolderHoldName[] = ".virdantex-execucao";
// A hold larger than this is damaged.
inline constexpr qint64 kDataFolderHoldMaxBytes = 1 << 16;

// What a hold says: the run, then the viewers it started.
struct HoldRecord {
    CopyOwner run;
    std::vector<CopyOwner> viewers;
    bool operator==(const HoldRecord&) const = default;
};
// The hold's text: the run's mark ("pid<TAB>start"), then one
// "visualizador<TAB>pid<TAB>start" line a viewer.
QByteArray FormatHold(const HoldRecord& record);
// The record a hold's text gives; nothing when its first line names no
// run. Damaged viewer lines are skipped.
std::optional<HoldRecord> ParseHold(const QByteArray& text);

// Whether the run a found hold names (none: no hold, or a damaged one) is
// another run that is `alive`: then the start gives way to it.
bool HeldByAnotherLiveRun(const std::optional<CopyOwner>& found, const CopyOwner& self,
                          const std::function<bool(const CopyOwner&)>& alive);

// What a start found.
struct DataFolderHold {
    bool held = false;               // this run holds the folder now
    std::optional<CopyOwner> holder; // the live run that holds it instead
    int error = 0;                   // why the hold could not be written (the system's number)
    QString folderInPlace;           // a folder standing where the hold (or its draft) goes
    bool unwritableFolder = false;   // nothing can be written into the folder: no hold is needed
    int viewersClosed = 0;           // the viewers of a run that died, closed
};

// Whether the start goes on after `hold`: it holds the folder, or nothing
// can be written into it (no run can change it).
bool StartGoesOn(const DataFolderHold& hold);

// Takes the hold of `folder` for this run, unless another live run has it
// or it cannot be written; the viewers a run that died recorded in its
// hold are closed once this run holds the folder.
DataFolderHold TakeDataFolderHold(const QString& folder);
// Adds the viewer `pid` to this run's hold (the viewers recorded there
// that no longer run leave it).
void RecordViewerInHold(qint64 pid);
// The hold this run took goes (the program's end); a hold of another run
// is left alone.
void ReleaseDataFolderHold();

// The start's message when `holder`, started at `started`, holds `folder`.
QString SecondRunMessage(const QString& folder, const CopyOwner& holder, const QDateTime& started);
// The start's message when the hold of `folder` could not be written.
QString UnheldFolderMessage(const QString& folder, const DataFolderHold& hold);
// When a run started, as the clock on the wall tells it (invalid when the
// system does not say).
QDateTime RunStartTime(const CopyOwner& run);

} // namespace census
