// The files the program made itself (working copies of layers, converted
// KML files, and the temporary files it writes before a file is whole).
// Only these are ever deleted by the program: a file of the same name that
// shipped with the data is left alone. The record of the files made in the
// data folder, in any folder below it, is kept in the data folder itself
// (common/WorkingCopyRecord.h); a file elsewhere is recorded in its own
// folder. So the files of a run that died are removed by the next start.
#pragma once
#include "common/WorkingCopyRecord.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace census {

// The data folder of this run: the files below it are recorded in its
// record (empty: each file in its own folder's).
void SetWorkingCopyRoot(const QString& folder);
QString WorkingCopyRoot();
// Who is told of each folder outside the data folder whose record is about
// to hold a file of this run, so that a start after this run died finds it
// whatever its temporary folder: the run's own folder and the data folder's
// hold. An empty listener tells nobody.
enum class OutsideRecordListener { RunFolder, DataFolderHold };
void SetOutsideRecordFolderListener(OutsideRecordListener who, std::function<void(const QString&)> listener);

// How long a change of a folder's record waits for another run that has it
// (20 s: it is held only to read and write a small file); a shorter wait
// for tests of a record another run keeps.
void SetRecordWait(std::chrono::milliseconds wait);
std::chrono::milliseconds RecordWait();

// Puts the file on its folder's record as this run's; false when the record
// cannot be written, with the system's error number in `error`, or
// kRecordBusy (common/WriteProblems.h) when another run kept it all the wait.
bool RememberWorkingCopy(const QString& path, int* error = nullptr);
// The same for a path that is already this machine's own (a draft's, named
// in a resolved folder): no component is looked up again.
bool RememberResolvedCopy(const QString& exactPath, int* error = nullptr);
// The same for several such paths, put on their record in one change (one
// change per record when they stand on several); false, with the error, when
// one record cannot be written (the records written before keep theirs).
bool RememberResolvedCopies(const QStringList& exactPaths, int* error = nullptr);
// Takes a file of this run's off its record once it is gone (a draft
// removed or renamed), for a path that is already this machine's own.
void ForgetResolvedCopy(const QString& exactPath);
bool IsWorkingCopy(const QString& path);
// The names of the files in `folder` that the program made as working
// copies or temporary files: this run's, and those on the folder's record
// for any run.
QStringList WorkingCopyNamesIn(const QString& folder);
// Deletes the file when the program made it; returns whether it was deleted.
// A file of this run's that is no longer there just leaves the record.
bool DeleteWorkingCopy(const QString& path);
// The same for several files, taken off their record in one change; a file
// the program did not make is never touched. Returns the files deleted.
QStringList DeleteWorkingCopies(const QStringList& paths);
// The working copies of layer `base` in `folder`: only when its "<base>.KML"
// is there, that file and then ("A.KML" with `withAreaKml`) ".shp", ".shx"
// and ".dbf" of the same name, each when the program made it. Returns the
// files deleted.
QStringList DeleteLayerCopies(const QString& folder, const QString& base, bool withAreaKml);
// Every working copy this run made, in any folder (the end of the program).
QStringList DeleteAllWorkingCopies();

// A working copy of this run made whole from `source`: the size, time and
// file of both as they were then are kept with the copy's entry (gone with
// it), so that the copy can be taken again without copying it anew.
void RememberCopySource(const QString& copy, const QString& source);
// Whether `copy` is a working copy of this run made whole from `source`
// (RememberCopySource) and neither changed since: the same size,
// modification time and file. A copy cut short is never taken: it was never
// made whole, or its size or time tell it changed.
bool CopyMatchesSource(const QString& copy, const QString& source);
// Forgets every working copy (the files stay).
void ForgetWorkingCopies();

// This run of the program as the owner of the copies it makes: its
// process, start time and the machine's boot.
CopyOwner ThisRun();
// When the process started (0 when there is no such process).
quint64 ProcessStartTime(qint64 pid);
// Whether the run that made a copy (or holds a folder, or made a run
// folder, or started a viewer) still runs: its process runs, started at the
// time recorded, and the machine has not started again since
// (RecordedRunStillRuns). A run of the program from another program file (a
// copy under another name, a second install) is a run like any other.
bool RunIsAlive(const CopyOwner& owner);
// Whether a run counts as alive for a sweep of what `onlyRun` left (every
// other run does), or of what any ended run left (no `onlyRun`).
std::function<bool(const CopyOwner&)> AliveUnlessEndedRun(const std::optional<CopyOwner>& onlyRun);
// Removes the copies that runs no longer running (only `onlyRun`, when
// given) left in `folder` and in the folders below it that its record names
// (as their own end would have); returns the files removed. Files not on the
// record and names that would leave the folder are never touched.
QStringList SweepDeadWorkingCopies(const QString& folder,
                                   const std::optional<CopyOwner>& onlyRun = std::nullopt);
// A file that runs no longer running left, on the record as theirs alone,
// that is still whole (a plain file, not a link, that `whole` accepts)
// becomes this run's as it is, in one change of the record; returns whether
// it did. Any other file is left to the sweep.
bool TakeOverEndedRunsCopy(const QString& path, const std::function<bool(const QString& path)>& whole);
// Whether the file is a working copy of another running instance.
bool HeldByAnotherRunningCopy(const QString& path);
// A file the program could not make where it makes it (a level's KML at
// its opening) and why, as it was said then; an empty `why` forgets it.
// Those who need the file later say that why, not that it went missing.
void NoteFileNotMade(const QString& path, const QString& why);
QString WhyFileNotMade(const QString& path);

// The message when the layer's KML file is already there and is not this
// run's copy.
QString ExistingKmlMessage(const QString& kml, bool heldByAnotherRun);

} // namespace census
