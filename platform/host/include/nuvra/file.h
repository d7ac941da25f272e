#pragma once
// File helpers of the host.
#include <QString>

namespace nuvra::file {

bool exists(const QString& path);
// Moves (renames) a file, replacing the target; true when moved.
bool move(const QString& from, const QString& to);
// A name the engine core can open; empty when there is none. On this
// platform every name is usable as it is.
QString getCompatName(const QString& name, bool mustExist);
// Forward slashes, no "." or ".." steps, no doubled separators.
QString cleanupPathname(const QString& path);

} // namespace nuvra::file
