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
// Why a whole write of `bytes` bytes to the file fails there now, in the
// file layer's words ("No space left on device (make room on that disk, or
// write the file elsewhere)"), for a writer that cannot tell why its own
// write failed (Qt's settings writer); empty when such a write would be
// made. The file stays as it was.
QString writeFailure(const QString& path, qint64 bytes);

} // namespace nuvra::file
