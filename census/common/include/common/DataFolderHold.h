// One run per data folder. A run holds the data folder it started in for as
// long as it runs: the hold, a file in the folder, names the run by its
// process id and the time it started, as the marks of the run folders and
// the records of the viewers do (common/RunFolders.h), so that a reused id
// is another process. A second run started on a folder that a live run
// holds says so and ends without touching anything; a hold whose run no
// longer runs (it died) is taken over by the start.
#pragma once
#include "common/WorkingCopyRecord.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace census {

// The hold's name inside the data folder.
inline constexpr char kDataFolderHoldName[] = ".virdantex-execucao";

// Whether the run a found hold names (none: no hold, or a damaged one) is
// another run that is `alive`: then the start gives way to it.
bool HeldByAnotherLiveRun(const std::optional<CopyOwner>& found, const CopyOwner& self,
                          const std::function<bool(const CopyOwner&)>& alive);

// What a start found.
struct DataFolderHold {
    bool held = false;               // this run holds the folder now
    std::optional<CopyOwner> holder; // the live run that holds it instead
    int error = 0; // why the hold could not be written (a read-only folder: the run goes on without it)
};

// Takes the hold of `folder` for this run, unless another live run has it.
DataFolderHold TakeDataFolderHold(const QString& folder);
// The hold this run took goes (the program's end); a hold of another run
// is left alone.
void ReleaseDataFolderHold();

// The start's message when `holder`, started at `started`, holds `folder`.
QString SecondRunMessage(const QString& folder, const CopyOwner& holder, const QDateTime& started);
// When a run started, as the clock on the wall tells it (invalid when the
// system does not say).
QDateTime RunStartTime(const CopyOwner& run);

} // namespace census
