// The private folders that hold the area KML files sent to the globe viewer:
// one temporary folder per file, kept while the viewer that shows it runs
// and removed when that viewer has ended or the program ends. Each holds the
// mark of the run that made it (common/RunFolders.h), so that the folders of
// a run that died (a crash) are removed by a later start, and only those.
#pragma once

#include "common/RunFolders.h" // the folders' names: kAreaKmlFolderPrefix, kAreaKmlFolderPattern

#include <QString>
#include <QStringList>

#include <cstdint>

namespace census {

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

} // namespace census
