// Moves the files of two information bases between the folders the data
// chooser expects: the census-2007 area files between "suabarea" (between
// runs) and "Subarea" (during a run), and the census-2010 synopsis files from
// their old folder into "Sinopse".
//
// Every operation can run any number of times: a file moves only when its
// target does not exist, nothing is ever overwritten, a file is deleted only
// when an identical copy exists at the target, and folders are removed only
// when they are empty. Failures leave files where they are.
#pragma once
#include <QString>
#include <QStringList>

namespace census {

// The 30 area words of the moved file groups.
const QStringList& AreaNames();

// Start: census-2007 groups from "suabarea" into "Subarea".
void FixSubareaFolder();
// Exit: census-2007 groups from "subarea" back into "Suabarea".
void RestoreSubareaFolder();
// Census-2010 synopsis groups from the old folder into "Sinopse".
void MigrateSynopsis2010();

} // namespace census
