// The files the program made itself (working copies of layers, converted
// KML files). Only these are ever deleted by the program: a file of the
// same name that shipped with the data is left alone.
#pragma once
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
// Forgets every working copy (the files stay).
void ForgetWorkingCopies();

} // namespace census
