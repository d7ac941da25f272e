// The files the program made itself (working copies of layers, converted
// KML files). Only these are ever deleted by the program: a file of the
// same name that shipped with the data is left alone. Each folder keeps the
// record of the copies made in it on disk (common/WorkingCopyRecord.h), so
// that the copies of a run that died are removed by the next one.
#pragma once
#include "common/WorkingCopyRecord.h"

#include <QString>
#include <QStringList>

namespace census {

void RememberWorkingCopy(const QString& path);
bool IsWorkingCopy(const QString& path);
// Deletes the file when the program made it; returns whether it was deleted.
bool DeleteWorkingCopy(const QString& path);
// The working copies of layer `base` in `folder`: only when its "<base>.KML"
// is there, that file and then ("A.KML" with `withAreaKml`) ".shp", ".shx"
// and ".dbf" of the same name, each when the program made it. Returns the
// files deleted.
QStringList DeleteLayerCopies(const QString& folder, const QString& base, bool withAreaKml);
// Every working copy this run made, in any folder (the end of the program).
QStringList DeleteAllWorkingCopies();
// Forgets every working copy (the files stay).
void ForgetWorkingCopies();

// This run of the program as the owner of the copies it makes.
CopyOwner ThisRun();
// When the process started (0 when there is no such process).
quint64 ProcessStartTime(qint64 pid);
// Whether the process that made a copy still runs.
bool RunIsAlive(const CopyOwner& owner);
// Removes the copies that runs no longer running left in `folder` (as
// their own end would have); returns the files removed. Files not on the
// record and names that would leave the folder are never touched.
QStringList SweepDeadWorkingCopies(const QString& folder);
// Whether the file is a working copy of another running instance.
bool HeldByAnotherRunningCopy(const QString& path);
// The message when the layer's KML file is already there and is not this
// run's copy.
QString ExistingKmlMessage(const QString& kml, bool heldByAnotherRun);

} // namespace census
