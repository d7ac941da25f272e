// The folders runs of the program make for themselves below a parent folder
// (the system's temporary folder; the data sets' folder for an import being
// built). Each holds a mark naming the run that made it: its process id and
// the time it started, as the working copies' record names them. A run's end
// removes its own folders; a later start removes those of runs that no
// longer run (they died), and only those: this user's plain folders (not
// links) of the kind's names, whose mark is a plain file naming such a run.
//
// One of them is the run's own folder ("virdantex-execucao-..."). It keeps
// the record of the globe viewers the run started and the scratch folders
// of its commands, so that a start after a run that died also closes that
// run's viewers, each known by the process and start time recorded (never by
// a name or a window title). The run's hold of its data folder names the
// same viewers (common/DataFolderHold.h), for a start with another
// temporary folder.
#pragma once
#include "common/WorkingCopyRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace census {

// ---- The mark of a run -------------------------------------------------------------------------

// The mark's name inside each folder.
inline constexpr char kRunMarkName[] = ".virdantex-dono";
// A mark larger than this is not one.
inline constexpr qint64 kRunMarkMaxBytes = 256;

// The text of the mark: the run's fields as the working copies' record
// has them ("pid<TAB>start<TAB>boot"), on a line; a mark of the form
// before boots were kept ("pid<TAB>start") still reads.
QByteArray FormatRunMark(const CopyOwner& owner);
// The run a mark names; nothing for any other text.
std::optional<CopyOwner> ParseRunMark(const QByteArray& text);

// Writes this run's mark into `folder`; false when it cannot.
bool MarkFolderAsThisRun(const QString& folder);

// What a start sees of one entry of a parent folder.
struct LeftRunFolder {
    QString name;                 // the entry's name
    bool plainFolder = false;     // a folder, not a link
    bool ownUser = false;         // the folder belongs to this user
    bool markIsPlainFile = false; // the mark is a file, not a link, of this user
    QByteArray mark;              // the mark's text
};

// Whether the entry is a folder of the kind whose names match `pattern` (a
// wildcard: "virdantex-area-*") made by a run that is no longer `alive`:
// only then may a start remove it.
bool LeftByEndedRun(const LeftRunFolder& entry, const QString& pattern,
                    const std::function<bool(const CopyOwner&)>& alive);

// Removes from `parent` the folders of the kind `pattern` that runs no longer
// running left there (only those of `onlyRun`, when given), after
// `beforeRemoval` (when given) has seen each; returns the folders removed.
QStringList RemoveFoldersOfEndedRuns(const QString& parent, const QString& pattern,
                                     const std::function<void(const QString& folder)>& beforeRemoval = {},
                                     const std::optional<CopyOwner>& onlyRun = std::nullopt);

// ---- The run's own folder ----------------------------------------------------------------------

// The start of the run folders' names in the temporary folder, and the
// record of the viewers inside each.
inline constexpr char kRunFolderPrefix[] = "virdantex-execucao-";
inline constexpr char kViewerRecordName[] = "visualizadores";
// A record larger than this is damaged and is not read.
inline constexpr qint64 kViewerRecordMaxBytes = 1 << 16;
// How long a recorded viewer of a run that died is given to end when asked.
inline constexpr int kLeftViewerGraceMs = 1500;

// The start of the area KML folders' names in the temporary folder
// (common/AreaKmlFolders.h), and the wildcard their names match, by which a
// start removes those of runs that died.
inline constexpr char kAreaKmlFolderPrefix[] = "virdantex-area-";
inline constexpr char kAreaKmlFolderPattern[] = "virdantex-area-*";

// This run's folder, made and marked on first use below the temporary
// folder; empty when it cannot be made.
QString RunFolder();
// The viewer `pid` as a run records it: its process, start time and the
// machine's boot (a start time of 0 when it no longer runs).
CopyOwner StartedViewer(qint64 pid);
// Adds the viewer `pid` to this run's record.
void RecordStartedViewer(qint64 pid);
// Whether a recorded viewer still runs: the process recorded, in this
// boot, of this user.
bool RecordedViewerRuns(const CopyOwner& viewer);
// Ends a recorded viewer of a run that died while it still runs (given
// kLeftViewerGraceMs to end when asked); whether it was running. Another
// process that took its id, in this boot or after a restart, is left alone.
bool EndRecordedViewer(const CopyOwner& viewer);
// The record of the folders outside the data folder whose records of
// working copies hold files of this run (common/WorkingCopies.h), one path
// a line; a start after this run died sweeps them. The run's hold of its
// data folder names them too, for a start with another temporary folder.
inline constexpr char kRecordFoldersName[] = "registros";
// Adds `folder` to that record once.
void NoteRecordFolderOfThisRun(const QString& folder);
// The folders such a record names; damaged lines are skipped.
QStringList ParseRecordFolders(const QByteArray& text);
// The folder one such line names: a whole absolute path, as written (no
// control characters); nothing for any other text.
std::optional<QString> RecordedFolder(const QByteArray& line);
// Removes this run's folder with all it holds (the run's end).
void RemoveRunFolder();

// The viewers a record names, one mark a line; damaged lines are skipped.
std::vector<CopyOwner> ParseViewerRecord(const QByteArray& text);

// What a start found that runs which died left in the temporary folder.
struct EndedRunsCleanUp {
    int viewersClosed = 0;
    QStringList foldersRemoved;
};

// At start: the viewers recorded in the run folders of runs that died are
// closed (each only while it is still the process recorded and this user's)
// and the records of working copies they name are swept, then those
// folders and the area folders of such runs are removed. With `onlyRun`,
// only what that run left (a start that took over its data folder, whose
// hold named this temporary folder).
EndedRunsCleanUp CleanUpAfterEndedRuns(const QString& tempFolder,
                                       const std::optional<CopyOwner>& onlyRun = std::nullopt);

} // namespace census
