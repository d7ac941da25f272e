// Drive finders, waits, key strokes, the globe-viewer check and the
// whole-tree file search that the shell and the globe-viewer road use.
#pragma once
#include <win/viewer.h>

#include <QChar>
#include <QString>

#include <cstdint>
#include <functional>

namespace vcl {
class TEdit;
class TFileListBox;
} // namespace vcl

namespace census {

// The letter of the first CD-ROM / removable drive, QChar() when none.
QChar FindCdromDrive();
QChar FindRemovableDrive();

// Returns after `ms` milliseconds of the monotonic clock, dispatching window
// messages all along (at least once).
void Delay(int ms);

// One key stroke with its modifiers, sent only to the globe viewer that this
// program started (nothing is sent to any other window).
void PostKeyEx32(std::uint16_t key, win::TShiftState shift, bool special);

// Closes the globe viewer that this program started, if it runs, and clears
// the viewer flags.
void CloseRunningViewer();

// Depth-first search below the current folder for files matching `pattern`:
// `folderShown` follows the folder searched, `result` ends with the last
// match (folder, "\" and name). The current folder is where it started
// afterwards. Returns whether anything matched.
bool FindFileOnDisk(const QString& pattern, vcl::TEdit* folderShown, vcl::TEdit* result);

// Walks the folders below the current one; `folderShown` and `fileList`
// end at the last folder visited.
void FolderWalk(vcl::TEdit* folderShown, vcl::TFileListBox* fileList);

} // namespace census
