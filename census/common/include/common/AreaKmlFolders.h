// The private folders that hold the area KML files sent to the globe viewer:
// one temporary folder per file, kept while the viewer that shows it runs
// and removed when that viewer has ended or the program ends. Each holds a
// mark of the run that made it, so that the folders of a run that died
// (a crash) are removed by a later start, and only those.
#pragma once
#include "common/WorkingCopyRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace census {

// The start of the folders' names in the temporary folder.
inline constexpr char kAreaKmlFolderPrefix[] = "virdantex-area-";
// The mark of the run inside each folder.
inline constexpr char kAreaKmlOwnerName[] = ".virdantex-dono";
// A mark larger than this is not one.
inline constexpr qint64 kAreaKmlOwnerMaxBytes = 256;

// Makes a new private folder (below the system's temporary folder) holding
// the folder `name`, and returns that inner folder; empty on failure.
QString NewAreaKmlFolder(const QString& name);

// The viewer `pid` shows the files of `folder` (from NewAreaKmlFolder).
void AttachAreaKmlViewer(const QString& folder, std::int64_t pid);

// Removes the folders whose viewer is no longer running (or that never got
// one). Returns how many were removed.
int SweepAreaKmlFolders();

// Removes every folder (the program's end).
void RemoveAreaKmlFolders();

// The folders still kept.
int AreaKmlFolderCount();

// The text of the mark ("pid<TAB>start", as the working copies' record).
QByteArray FormatAreaKmlOwner(const CopyOwner& owner);
// The run a mark names; nothing for any other text.
std::optional<CopyOwner> ParseAreaKmlOwner(const QByteArray& text);

// What a start sees of one entry of the temporary folder.
struct LeftAreaKmlFolder {
    QString name;                 // the entry's name
    bool plainFolder = false;     // a folder, not a link
    bool ownUser = false;         // the folder belongs to this user
    bool markIsPlainFile = false; // the mark is a file, not a link, of this user
    QByteArray mark;              // the mark's text
};

// Whether the entry is an area folder of a run of the program that is no
// longer `alive`: only then may a start remove it.
bool LeftByEndedRun(const LeftAreaKmlFolder& entry, const std::function<bool(const CopyOwner&)>& alive);

// Removes from `tempFolder` the area folders that runs no longer running
// left there; returns the folders removed.
QStringList RemoveAreaKmlFoldersOfEndedRuns(const QString& tempFolder);

} // namespace census
