/*
 * Gathers helpers that wait, look for drives, drive the external viewer and search folders. The
 * two folder searches go down recursively by changing the process's current folder, and show their
 * progress in controls that may be null. Their public entry points remember the starting folder,
 * because the relative patterns and names used below depend on where the process stands. Nothing
 * else that relies on the current folder should run during a search.
 */
#include "common/Waits.h"

#include "common/AreaKmlFolders.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"

#include <vcl/filectrl.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>
#include <win/clock.h>
#include <win/drives.h>
#include <win/files.h>

namespace census {

QChar FindCdromDrive() { return win::findDrive(win::DRIVE_CDROM); }
QChar FindRemovableDrive() { return win::findDrive(win::DRIVE_REMOVABLE); }

void Delay(int ms)
{
    // The monotonic clock never wraps, so a wait never ends early, unless
    // the program is told to end meanwhile (its exit chosen during the wait).
    win::delay(ms, [] { return vcl::Application->Terminated(); });
}

void PostKeyEx32(std::uint16_t key, win::TShiftState shift, bool special)
{
    win::viewerProcess().sendKeys(win::keyStroke(key, shift, special));
}

void CloseRunningViewer()
{
    // These marks are reset before the viewer is asked to close, and nothing here sets them again
    // if it stays open.
    ViewerWindow = 0;
    ShownKmlFile.clear();
    PaintedKmlShown = 0;
    PlainKmlShown = 0;
    // Only the viewer this program started is asked to close.
    win::viewerProcess().close(1500);
    // The area files of the viewers just ended go with them.
    SweepAreaKmlFolders();
}

namespace {

QString withSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    return folder;
}

// The names of the folders in the current folder ("." and ".." left out).
QStringList subfoldersHere()
{
    win::TSearchRec dir;
    QStringList subfolders;
    if (win::FindFirst(QStringLiteral("*.*"), win::faDirectory, dir) == 0) {
        do {
            // Asking for folders does not leave out ordinary files, so the attribute is tested on
            // each entry.
            if ((dir.Attr & win::faDirectory) && dir.Name != QLatin1String(".") &&
                dir.Name != QLatin1String(".."))
                subfolders << dir.Name;
        } while (win::FindNext(dir) == 0);
    }
    // The listing is complete and closed before the caller enters a subfolder, so no listing stays
    // open per level of depth.
    win::FindClose(dir);
    return subfolders;
}

// Searches the current folder first, then each subfolder. The search does not stop at a match:
// each one overwrites the result, which ends up holding the last file found.
bool search(const QString& pattern, vcl::TEdit* folderShown, vcl::TEdit* result)
{
    bool found = false;
    const QString folder = win::GetCurrentDir();
    if (folderShown) folderShown->SetText(folder);
    win::TSearchRec rec;
    if (win::FindFirst(pattern, 0, rec) == 0) {
        do {
            if (result) result->SetText(withSeparator(folder) + rec.Name);
            found = true;
        } while (win::FindNext(rec) == 0);
    }
    win::FindClose(rec);
    for (const QString& sub : subfoldersHere()) {
        win::ChDir(sub);
        // The recursive call stands first so that it runs even when something was already found;
        // the other way round, || would skip the remaining subfolders.
        found = search(pattern, folderShown, result) || found;
        win::ChDir(QStringLiteral(".."));
    }
    return found;
}

void walk(vcl::TEdit* folderShown, vcl::TFileListBox* fileList)
{
    const QString folder = win::GetCurrentDir();
    if (folderShown) folderShown->SetText(folder);
    if (fileList) fileList->SetDirectory(folder);
    for (const QString& sub : subfoldersHere()) {
        win::ChDir(sub);
        walk(folderShown, fileList);
        win::ChDir(QStringLiteral(".."));
    }
    // Leaves the process in the folder where this call began, which is why FolderWalk restores it
    // only after an exception.
    win::ChDir(folder);
}

} // namespace

bool FindFileOnDisk(const QString& pattern, vcl::TEdit* folderShown, vcl::TEdit* result)
{
    const QString start = win::GetCurrentDir();
    // The starting folder is put back on both ways out, and an exception is passed on to the
    // caller.
    try {
        bool found = search(pattern, folderShown, result);
        win::ChDir(start);
        return found;
    } catch (...) {
        win::SetCurrentDir(start);
        throw;
    }
}

void FolderWalk(vcl::TEdit* folderShown, vcl::TFileListBox* fileList)
{
    const QString start = win::GetCurrentDir();
    try {
        walk(folderShown, fileList);
    } catch (...) {
        win::SetCurrentDir(start);
        throw;
    }
}

} // namespace census
