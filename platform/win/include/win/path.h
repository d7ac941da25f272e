// The census program's path layer.
//
// The program builds paths the Windows way ("Base\Censo 2007\SubArea",
// "C:\dados\x.dbf"); data folders copied from Windows keep their names but not
// their case. This layer turns such a path into a path on this machine:
// - "\" and "/" are both separators;
// - a drive letter ("C:") maps to a configured root folder;
// - each component is looked up on disk without regard to case, so
//   "Base de Informaçoes\Censo 2007" finds "base de informaçoes/censo 2007".
// File names keep their own case in the result where a match exists; the
// part of a path that does not exist yet keeps the case given (so a new
// file is created with the name the program chose).
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace win {

// ---- Drive roots ------------------------------------------------------------

// Maps drive letter `letter` (A-Z, either case) to a folder of this machine.
void setDriveRoot(QChar letter, const QString& root);
void clearDriveRoots();
// The root of a letter, empty when none is configured.
QString driveRoot(QChar letter);
// The letters with a configured root, in order.
QString configuredDrives();

// ---- Conversion -------------------------------------------------------------

// Separators to '/', a drive letter replaced by its root ('/' when the
// letter has no root), repeated separators folded. No disk access.
QString toNativeSeparators(const QString& path);
// The path on this machine: like toNativeSeparators, then each existing
// component matched without regard to case. Relative paths stay relative
// (to the current folder).
QString resolvePath(const QString& path);

// How many folders the lookups without regard to case listed in this
// process so far (what resolving paths costs, for tests and measurements).
quint64 caseLookupListings();

bool FileExists(const QString& path); // an existing file (not a folder)
bool DirectoryExists(const QString& path);

// ---- Names (the class library's ExtractFileName family) -----------------------
// All accept either separator and work on the file-name part only.

QString ExtractFilePath(const QString& path); // with the trailing separator
QString ExtractFileDir(const QString& path);  // without it
QString ExtractFileName(const QString& path);
QString ExtractFileExt(const QString& path); // with the dot, "" when none
QString ChangeFileExt(const QString& path, const QString& ext);
// Adds a trailing backslash unless the path already ends with a separator.
QString IncludeTrailingBackslash(const QString& path);
// Joins a folder and a name with one separator between.
QString joinPath(const QString& dir, const QString& name);
// Short (8.3) names do not exist here: a path is its own short name.
inline QString ExtractShortPathName(const QString& path) { return path; }

} // namespace win
